#include "soap/LiteralFault.h"

#include "base/Text.h"
#include "soap/InvokeRegistry.h"
#include "soap/LiteralEnvelope.h"
#include "soap/Namespaces.h"
#include "xml/XMLParser.h"
#include "xml/XMLStreamWriter.h"

namespace soap {

namespace {

constexpr std::string_view kEnvelopePrefix = "SOAP-ENV";

void WriteTextElement(xml::StreamWriter& writer, std::string_view name, const std::string& text) {
    writer.StartElement({}, name);
    if (!text.empty()) writer.AppendText(text);
    writer.EndElement();
}

}  // namespace

TLiteralFault LiteralFaultFor(const base::Exception& e) {
    if (const auto* remotable = dynamic_cast<const ERemotableException*>(&e)) {
        const bool header = remotable->FaultCode() == "MustUnderstand";
        return {remotable->FaultCode().empty() ? std::string("Server") : remotable->FaultCode(), e.MessageUtf8(),
                remotable->FaultActor(), !header};
    }
    if (dynamic_cast<const ELiteralBodyError*>(&e)) return {"Client", e.MessageUtf8(), {}, true};
    if (dynamic_cast<const ESOAPDomConvertError*>(&e) || dynamic_cast<const xml::EDOMParseError*>(&e))
        return {"Client", e.MessageUtf8(), {}, false};
    return {"Server", e.MessageUtf8(), {}, true};
}

std::string LiteralFaultEnvelope(const TLiteralFault& fault) {
    xml::StreamWriter writer;
    writer.StartElement(kSoapEnvelopeNamespace, "Envelope", kEnvelopePrefix);
    writer.StartElement(kSoapEnvelopeNamespace, "Body", kEnvelopePrefix);
    writer.StartElement(kSoapEnvelopeNamespace, "Fault", kEnvelopePrefix);
    WriteTextElement(writer, "faultcode", std::string(kEnvelopePrefix) + ":" + base::Cp1252ToUtf8(fault.Code));
    WriteTextElement(writer, "faultstring", fault.Message);
    if (!fault.Actor.empty()) WriteTextElement(writer, "faultactor", base::Cp1252ToUtf8(fault.Actor));
    if (fault.Detail) WriteTextElement(writer, "detail", {});
    return writer.Finish();
}

}  // namespace soap

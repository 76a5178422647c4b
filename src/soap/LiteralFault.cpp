/*
 * Sorts an exception into a fault record by its class, then writes such a record as a SOAP
 * envelope. The two steps meet only in TLiteralFault, so what the writer puts out depends on the
 * record and not on the exception.
 */
#include "soap/LiteralFault.h"

#include "base/Text.h"
#include "soap/InvokeRegistry.h"
#include "soap/LiteralEnvelope.h"
#include "soap/Namespaces.h"
#include "xml/XMLParser.h"
#include "xml/XMLStreamWriter.h"

namespace soap {

TLiteralFault LiteralFaultFor(const base::Exception& e) {
    if (const auto* remotable = dynamic_cast<const ERemotableException*>(&e)) {
        const bool header = remotable->FaultCode() == "MustUnderstand";
        return {remotable->FaultCode().empty() ? std::string("Server") : remotable->FaultCode(), e.MessageUtf8(),
                remotable->FaultActor(), !header};
    }
    // This test has to come before the next: ELiteralBodyError derives from ESOAPDomConvertError,
    // which would match it too and drop the detail.
    if (dynamic_cast<const ELiteralBodyError*>(&e)) return {"Client", e.MessageUtf8(), {}, true};
    if (dynamic_cast<const ESOAPDomConvertError*>(&e) || dynamic_cast<const xml::EDOMParseError*>(&e))
        return {"Client", e.MessageUtf8(), {}, false};
    return {"Server", e.MessageUtf8(), {}, true};
}

std::string LiteralFaultEnvelope(const TLiteralFault& fault) {
    xml::StreamWriter writer;
    writer.StartElement(kSoapEnvelopeNamespace, "Envelope", kSoapEnvelopePrefix);
    writer.StartElement(kSoapEnvelopeNamespace, "Body", kSoapEnvelopePrefix);
    writer.StartElement(kSoapEnvelopeNamespace, "Fault", kSoapEnvelopePrefix);
    // Code holds no prefix, so "Client" goes out as "SOAP-ENV:Client".
    writer.TextElement("faultcode", std::string(kSoapEnvelopePrefix) + ":" + base::Cp1252ToUtf8(fault.Code));
    writer.TextElement("faultstring", fault.Message);
    if (!fault.Actor.empty()) writer.TextElement("faultactor", base::Cp1252ToUtf8(fault.Actor));
    if (fault.Detail) writer.TextElement("detail", {});
    return writer.Finish();
}

}  // namespace soap

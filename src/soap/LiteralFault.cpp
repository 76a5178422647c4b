#include "soap/LiteralFault.h"

#include "base/Text.h"
#include "soap/DeclaredFault.h"
#include "soap/InvokeRegistry.h"
#include "soap/LiteralEnvelope.h"
#include "soap/Namespaces.h"
#include "xml/XMLParser.h"
#include "xml/XMLStreamWriter.h"

namespace soap {

bool IsLiteralFaultType(const TypeRecord& type) noexcept { return type.Kind != tkClass && type.Kind != tkDynArray; }

TLiteralFault LiteralFaultFor(const base::Exception& e) {
    if (const auto* declared = dynamic_cast<const EDeclaredFault*>(&e)) {
        TLiteralFault fault{"Server", e.MessageUtf8(), {}, true};
        const FaultDeclaration& declaration = declared->Declaration();
        const auto* text = std::get_if<std::string>(&declared->Detail());
        if (IsLiteralFaultType(*declaration.Type) && !declaration.ElementName.empty()) {
            std::string utf8 = text ? *text : std::string();
            if (declaration.Type->Kind != tkWString) utf8 = base::Cp1252ToUtf8(utf8);
            fault.DetailElement =
                TLiteralDetailElement{std::string(declaration.Namespace), std::string(declaration.ElementName), utf8};
        }
        return fault;
    }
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
    writer.StartElement(kSoapEnvelopeNamespace, "Envelope", kSoapEnvelopePrefix);
    writer.StartElement(kSoapEnvelopeNamespace, "Body", kSoapEnvelopePrefix);
    writer.StartElement(kSoapEnvelopeNamespace, "Fault", kSoapEnvelopePrefix);
    writer.TextElement("faultcode", std::string(kSoapEnvelopePrefix) + ":" + base::Cp1252ToUtf8(fault.Code));
    writer.TextElement("faultstring", fault.Message);
    if (!fault.Actor.empty()) writer.TextElement("faultactor", base::Cp1252ToUtf8(fault.Actor));
    if (fault.DetailElement) {
        writer.StartElement({}, "detail");
        writer.StartElement(fault.DetailElement->Namespace, fault.DetailElement->Name);
        if (!fault.DetailElement->Text.empty()) writer.AppendText(fault.DetailElement->Text);
        writer.EndElement();
        writer.EndElement();
    } else if (fault.Detail) {
        writer.TextElement("detail", {});
    }
    return writer.Finish();
}

}  // namespace soap

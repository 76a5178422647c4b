#include "soap/Soap12Fault.h"

#include "base/Text.h"
#include "soap/Namespaces.h"
#include "soap/Soap12Names.h"
#include "xml/XMLParser.h"
#include "xml/XMLStreamWriter.h"

namespace soap {

namespace {

// The XML name of an exception class as a remotable type, as the SOAP 1.1
// fault's detail names it: registered, or under "urn:" and its unit.
XmlName DetailElementName(const ERemotableException& e) {
    TRemotableTypeRegistry& registry = RemTypeRegistry();
    if (e.ClassName() == kRemotableExceptionType.Name) {
        if (std::optional<XmlName> registered = registry.TypeInfoToXSD(kRemotableExceptionType)) return *registered;
    } else {
        for (const TRemRegEntry& entry : registry.Entries())
            if (entry.ClassType && entry.ClassType->Kind == tkClass && entry.ClassType->Name == e.ClassName())
                return {entry.URI, entry.Name};
    }
    return {"urn:" + std::string(e.UnitName()), std::string(e.ClassName())};
}

void ValueElement(xml::StreamWriter& writer, const XmlName& value) {
    writer.StartElement(kSoap12EnvelopeNamespace, "Value");
    writer.AppendText(writer.QualifiedName(value.URI, value.Name));
    writer.EndElement();
}

void TextChild(xml::StreamWriter& writer, std::string_view name, std::string_view text) {
    writer.StartElement(kSoap12EnvelopeNamespace, name);
    if (!text.empty()) writer.AppendText(text);
    writer.EndElement();
}

void WriteHeaderBlocks(xml::StreamWriter& writer, const TSoap12Fault& fault) {
    if (fault.NotUnderstood.empty() && !fault.Upgrade) return;
    writer.StartElement(kSoap12EnvelopeNamespace, "Header");
    for (const XmlName& block : fault.NotUnderstood) {
        writer.StartElement(kSoap12EnvelopeNamespace, "NotUnderstood");
        writer.SetAttribute({}, "qname", writer.QualifiedName(block.URI, block.Name));
        writer.EndElement();
    }
    if (fault.Upgrade) {
        writer.StartElement(kSoap12EnvelopeNamespace, "Upgrade");
        for (std::string_view envelope : {kSoap12EnvelopeNamespace, kSoapEnvelopeNamespace}) {
            writer.StartElement(kSoap12EnvelopeNamespace, "SupportedEnvelope");
            writer.SetAttribute({}, "qname", writer.QualifiedName(envelope, "Envelope"));
            writer.EndElement();
        }
        writer.EndElement();
    }
    writer.EndElement();
}

}  // namespace

std::string_view ToString(Soap12FaultCode code) noexcept {
    switch (code) {
        case Soap12FaultCode::VersionMismatch: return "VersionMismatch";
        case Soap12FaultCode::MustUnderstand: return "MustUnderstand";
        case Soap12FaultCode::DataEncodingUnknown: return "DataEncodingUnknown";
        case Soap12FaultCode::Sender: return "Sender";
        case Soap12FaultCode::Receiver: break;
    }
    return "Receiver";
}

ESoap12Fault::ESoap12Fault(TSoap12Fault fault)
    : ESOAPDomConvertError(base::Utf8Text{fault.Reason}), m_fault(std::move(fault)) {}

TSoap12Fault Soap12FaultFor(const base::Exception& e, bool requestRead, bool rpcStyle) {
    if (const auto* own = dynamic_cast<const ESoap12Fault*>(&e)) return own->Fault();
    TSoap12Fault fault;
    fault.Reason = e.MessageUtf8();
    if (const auto* remotable = dynamic_cast<const ERemotableException*>(&e)) {
        const std::string& code = remotable->FaultCode();
        fault.Code = code == "MustUnderstand"               ? Soap12FaultCode::MustUnderstand
                     : code == "Client" || code == "Sender" ? Soap12FaultCode::Sender
                                                            : Soap12FaultCode::Receiver;
        fault.Node = base::Cp1252ToUtf8(remotable->FaultActor());
        if (rpcStyle && fault.Code != Soap12FaultCode::MustUnderstand) {
            fault.HasDetail = true;
            fault.DetailElement = DetailElementName(*remotable);
        }
        return fault;
    }
    const bool unreadable =
        dynamic_cast<const ESOAPDomConvertError*>(&e) || dynamic_cast<const xml::EDOMParseError*>(&e);
    fault.Code = !requestRead && unreadable ? Soap12FaultCode::Sender : Soap12FaultCode::Receiver;
    return fault;
}

std::string Soap12FaultEnvelope(const TSoap12Fault& fault, bool rpcStyle) {
    xml::StreamWriter writer;
    writer.StartElement(kSoap12EnvelopeNamespace, "Envelope", kSoap12EnvelopePrefix);
    if (rpcStyle) {
        writer.DeclareNamespace("xsd", kXMLSchemaNamespace);
        writer.DeclareNamespace("xsi", kXMLSchemaInstanceNamespace);
        writer.DeclareNamespace(kSoap12EncodingPrefix, kSoap12EncodingNamespace);
        writer.DeclareNamespace(kSoap12RpcPrefix, kSoap12RpcNamespace);
    }
    WriteHeaderBlocks(writer, fault);
    writer.StartElement(kSoap12EnvelopeNamespace, "Body");
    writer.StartElement(kSoap12EnvelopeNamespace, "Fault");

    writer.StartElement(kSoap12EnvelopeNamespace, "Code");
    ValueElement(writer, {std::string(kSoap12EnvelopeNamespace), std::string(ToString(fault.Code))});
    if (!fault.Subcode.Name.empty()) {
        writer.StartElement(kSoap12EnvelopeNamespace, "Subcode");
        ValueElement(writer, fault.Subcode);
        writer.EndElement();
    }
    writer.EndElement();

    writer.StartElement(kSoap12EnvelopeNamespace, "Reason");
    writer.StartElement(kSoap12EnvelopeNamespace, "Text");
    writer.SetAttribute(kXmlNamespace, "lang", "fr");
    if (!fault.Reason.empty()) writer.AppendText(fault.Reason);
    writer.EndElement();
    writer.EndElement();

    if (!fault.Node.empty()) TextChild(writer, "Node", fault.Node);
    if (!fault.Role.empty()) TextChild(writer, "Role", fault.Role);
    if (fault.HasDetail) {
        writer.StartElement(kSoap12EnvelopeNamespace, "Detail");
        if (!fault.DetailElement.Name.empty()) {
            writer.StartElement(fault.DetailElement.URI, fault.DetailElement.Name);
            if (rpcStyle)
                writer.SetAttribute(kXMLSchemaInstanceNamespace, "type",
                                    writer.QualifiedName(fault.DetailElement.URI, fault.DetailElement.Name));
        }
    }
    return writer.Finish();
}

int Soap12FaultStatus(const TSoap12Fault& fault) noexcept { return fault.Code == Soap12FaultCode::Sender ? 400 : 500; }

}  // namespace soap

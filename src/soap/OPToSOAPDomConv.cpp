#include "soap/OPToSOAPDomConv.h"

#include "soap/InvokeRegistry.h"
#include "soap/EnvelopeReader.h"
#include "soap/LiteralEnvelope.h"
#include "soap/LiteralFault.h"
#include "xml/XMLStreamWriter.h"
#include "xml/XMLWriter.h"

namespace soap {

namespace {

constexpr std::string_view kEnvelopePrefix = "SOAP-ENV";

// Answers are written straight to text: an envelope is known in order, and
// a tree for it would only be built to be written once.

// An element holding `text`; an empty text leaves it an empty element.
void WriteTextElement(xml::StreamWriter& writer, std::string_view name, const std::string& text) {
    writer.StartElement({}, name);
    if (!text.empty()) writer.AppendText(text);
    writer.EndElement();
}

// The Envelope every written message starts with, and its Body, left open.
void StartEnvelope(xml::StreamWriter& writer, TSOAPConvertOptions options) {
    writer.StartElement(kSoapEnvelopeNamespace, "Envelope", kEnvelopePrefix);
    writer.DeclareNamespace("xsd", kXMLSchemaNamespace);
    writer.DeclareNamespace("xsi", kXMLSchemaInstanceNamespace);
    if (!(options & soDocument)) writer.DeclareNamespace("SOAP-ENC", kSoapEncodingNamespace);
    writer.StartElement(kSoapEnvelopeNamespace, "Body", kEnvelopePrefix);
}

// "prefix:name" for an XML name in `uri`, with the prefix bound where the
// writer stands.
std::string QName(xml::StreamWriter& writer, std::string_view uri, std::string_view name) {
    std::string prefix = writer.PrefixFor(uri);
    if (prefix.empty()) return std::string(name);
    prefix += ':';
    prefix += name;
    return prefix;
}

// The xsi:type value of a type where the writer stands; a type the registry
// does not know goes out as a string.
std::string XsiTypeValue(xml::StreamWriter& writer, const TypeRecord& type) {
    std::optional<XmlName> xml = RemTypeRegistry().TypeInfoToXSD(type);
    if (!xml) return QName(writer, kXMLSchemaNamespace, "string");
    return QName(writer, xml->URI, xml->Name);
}

// Wide strings are UTF-8 already; 8-bit ones go through the code page.
void WriteResultText(xml::StreamWriter& writer, const std::string& text, const TypeRecord& type) {
    if (type.Kind == tkWString)
        writer.AppendText(text);
    else
        writer.AppendText(base::Cp1252ToUtf8(text));
}

void WriteArrayResult(xml::StreamWriter& writer, const TypeRecord& type, const CallValue& value) {
    static const std::vector<std::string> kNone;
    const auto* items = std::get_if<std::vector<std::string>>(&value);
    if (!items) items = &kNone;
    const TypeRecord& element = type.ElementType ? *type.ElementType : kWideStringType;
    writer.SetAttribute(kXMLSchemaInstanceNamespace, "type", QName(writer, kSoapEncodingNamespace, "Array"));
    writer.SetAttribute(kSoapEncodingNamespace, "arrayType",
                        XsiTypeValue(writer, element) + "[" + std::to_string(static_cast<long long>(items->size())) + "]");
    for (const std::string& item : *items) {
        writer.StartElement({}, "item");
        if (!item.empty()) WriteResultText(writer, item, element);
        writer.EndElement();
    }
}

void WriteResult(xml::StreamWriter& writer, const TypeRecord& type, const CallValue& value, TSOAPConvertOptions options) {
    writer.StartElement({}, "return");
    if (type.Kind == tkDynArray) {
        WriteArrayResult(writer, type, value);
    } else {
        if (!(options & soSendUntyped))
            writer.SetAttribute(kXMLSchemaInstanceNamespace, "type", XsiTypeValue(writer, type));
        const auto* text = std::get_if<std::string>(&value);
        if (text && !text->empty()) WriteResultText(writer, *text, type);
    }
    writer.EndElement();
}

// An empty buffer takes the written text over instead of copying it.
void Append(base::ByteBuffer& stream, std::string&& text) {
    if (stream.Size() == 0) {
        stream.Bytes() = std::move(text);
    } else {
        stream.SetPosition(stream.Size());
        stream.Write(text);
    }
    stream.SetPosition(stream.Size());
}

// The XML name under which an exception class is known as a remotable type;
// a class not registered is named under "urn:" and its unit. It is not
// registered then: the registry is the process's, and a fault answered in
// one request must not add a row to the types table of the next.
XmlName FaultDetailName(const ERemotableException& e) {
    TRemotableTypeRegistry& registry = RemTypeRegistry();
    if (e.ClassName() == kRemotableExceptionType.Name) {
        if (std::optional<XmlName> registered = registry.TypeInfoToXSD(kRemotableExceptionType)) return *registered;
        return {"urn:" + std::string(e.UnitName()), std::string(kRemotableExceptionType.Name)};
    }
    // Subclasses carry no type record here: one is found by its class name
    // among the registered classes, or named after its unit.
    for (const TRemRegEntry& entry : registry.Entries())
        if (entry.ClassType && entry.ClassType->Kind == tkClass && entry.ClassType->Name == e.ClassName())
            return {entry.URI, entry.Name};
    return {"urn:" + std::string(e.UnitName()), std::string(e.ClassName())};
}

}  // namespace

std::optional<std::size_t> TOPToSoapDomConvert::MsgToInvContext(std::string_view request, const TIntfMetaData& metaData,
                                                                 TInvContext& context, THeaderList& headersIn) const {
    if (IsDocumentLiteral(m_options)) return ReadLiteralRequest(request, metaData, context, headersIn);
    return ReadEnvelope(request, metaData, m_options, context, headersIn);
}

void TOPToSoapDomConvert::MakeResponse(const TIntfMetaData& metaData, std::size_t methodIndex,
                                       const THeaderList& headersOut, const TInvContext& context,
                                       base::ByteBuffer& response) const {
    // Header objects would be written here; no class of this program makes any.
    (void)headersOut;
    if (IsDocumentLiteral(m_options)) {
        Append(response, LiteralResponse(metaData, methodIndex, context));
        return;
    }
    const TIntfMethEntry& method = metaData.Methods[methodIndex];
    xml::StreamWriter writer;
    StartEnvelope(writer, m_options);
    if (!(m_options & soDocument))
        writer.SetAttribute(kSoapEnvelopeNamespace, "encodingStyle", kSoapEncodingNamespace);

    std::string name(method.Name);
    std::string ns;
    if (metaData.Info) {
        name = InvRegistry().ExternalOperationName(*metaData.Info, method.Name);
        ns = InvRegistry().NamespaceOfGuid(metaData.GUID);
    }
    name += "Response";
    writer.StartElement(ns, name);
    if (method.ResultInfo) WriteResult(writer, *method.ResultInfo, context.Result(), m_options);
    Append(response, writer.Finish());
}

void TOPToSoapDomConvert::MakeFault(const base::Exception& e, base::ByteBuffer& response) const {
    if (IsDocumentLiteral(m_options)) {
        Append(response, LiteralFaultEnvelope(LiteralFaultFor(e)));
        return;
    }
    xml::StreamWriter writer;
    StartEnvelope(writer, m_options);
    writer.StartElement(kSoapEnvelopeNamespace, "Fault", kEnvelopePrefix);
    const auto* remotable = dynamic_cast<const ERemotableException*>(&e);

    WriteTextElement(writer, "faultactor", remotable ? base::Cp1252ToUtf8(remotable->FaultActor()) : std::string());
    WriteTextElement(writer, "faultcode",
                     std::string(kEnvelopePrefix) + ":" +
                         (remotable ? base::Cp1252ToUtf8(remotable->FaultCode()) : std::string("Server")));
    WriteTextElement(writer, "faultstring", e.MessageUtf8());
    if (remotable) {
        const XmlName detail = FaultDetailName(*remotable);
        writer.StartElement({}, "detail");
        writer.StartElement(detail.URI, detail.Name);
        writer.SetAttribute(kXMLSchemaInstanceNamespace, "type", QName(writer, detail.URI, detail.Name));
    }
    Append(response, writer.Finish());
}

std::string FixedTextFault(std::string_view utf8Message) {
    std::string text =
        "<?xml version=\"1.0\" encoding='UTF-8'?> <SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" ><SOAP-ENV:Body> <SOAP-ENV:Fault> "
        "<faultcode>SOAP-ENV:Server</faultcode><faultstring>";
    xml::AppendEscaped(text, utf8Message, xml::EscapeFor::Text);
    text += "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return text;
}

}  // namespace soap

#include "soap/OPToSOAPDomConv.h"

#include "soap/InvokeRegistry.h"
#include "soap/LiteralEnvelope.h"
#include "soap/LiteralFault.h"
#include "soap/RequestReader.h"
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

// A type the registry does not know goes out as a string.
std::string XmlTypeName(xml::StreamWriter& writer, const TTypeInfo& type) {
    std::string uri, name;
    if (!RemTypeRegistry().TypeInfoToXSD(type, uri, name)) return QName(writer, kXMLSchemaNamespace, "string");
    return QName(writer, uri, name);
}

// Wide strings are UTF-8 already; 8-bit ones go through the code page.
void WriteResultText(xml::StreamWriter& writer, const std::string& text, const TTypeInfo& type) {
    if (type.Kind == tkWString)
        writer.AppendText(text);
    else
        writer.AppendText(base::Cp1252ToUtf8(text));
}

void WriteArrayResult(xml::StreamWriter& writer, const TTypeInfo& type, const TValue& value) {
    static const std::vector<std::string> kNone;
    const auto* items = std::get_if<std::vector<std::string>>(&value);
    if (!items) items = &kNone;
    const TTypeInfo& element = type.ElementType ? *type.ElementType : TypeInfo_WideString;
    writer.SetAttribute(kXMLSchemaInstanceNamespace, "type", QName(writer, kSoapEncodingNamespace, "Array"));
    writer.SetAttribute(kSoapEncodingNamespace, "arrayType",
                        XmlTypeName(writer, element) + "[" + std::to_string(static_cast<long long>(items->size())) + "]");
    for (const std::string& item : *items) {
        writer.StartElement({}, "item");
        if (!item.empty()) WriteResultText(writer, item, element);
        writer.EndElement();
    }
}

void WriteResult(xml::StreamWriter& writer, const TTypeInfo& type, const TValue& value, TSOAPConvertOptions options) {
    writer.StartElement({}, "return");
    if (type.Kind == tkDynArray) {
        WriteArrayResult(writer, type, value);
    } else {
        if (!(options & soSendUntyped))
            writer.SetAttribute(kXMLSchemaInstanceNamespace, "type", XmlTypeName(writer, type));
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
void FaultDetailName(const ERemotableException& e, std::string& uri, std::string& name) {
    TRemotableTypeRegistry& registry = RemTypeRegistry();
    if (e.ClassName() == TypeInfo_ERemotableException.Name) {
        if (!registry.TypeInfoToXSD(TypeInfo_ERemotableException, uri, name)) {
            uri = "urn:" + std::string(e.UnitName());
            name = std::string(TypeInfo_ERemotableException.Name);
        }
        return;
    }
    // Subclasses carry no type record here: one is found by its class name
    // among the registered classes, or named after its unit.
    for (const TRemRegEntry& entry : registry.Entries()) {
        if (entry.ClassType && entry.ClassType->Kind == tkClass && entry.ClassType->Name == e.ClassName()) {
            uri = entry.URI;
            name = entry.Name;
            return;
        }
    }
    uri = "urn:" + std::string(e.UnitName());
    name = std::string(e.ClassName());
}

}  // namespace

void TOPToSoapDomConvert::MsgToInvContext(std::string_view request, const TIntfMetaData& metaData, int& methodIndex,
                                          TInvContext& context, THeaderList& headersIn) {
    // No header class is registered, so no entry becomes a header object.
    (void)headersIn;
    if (IsDocumentLiteral(m_options)) {
        ReadLiteralRequest(request, metaData, methodIndex, context);
        return;
    }
    ReadRequest(request, metaData, m_options, methodIndex, context);
}

void TOPToSoapDomConvert::MakeResponse(const TIntfMetaData& metaData, int methodIndex,
                                       const THeaderList& headersOut, const TInvContext& context,
                                       base::ByteBuffer& response) {
    // Header objects would be written here; no class of this program makes any.
    (void)headersOut;
    if (IsDocumentLiteral(m_options)) {
        Append(response, LiteralResponse(metaData, methodIndex, context));
        return;
    }
    const TIntfMethEntry& method = metaData.Methods.at(static_cast<std::size_t>(methodIndex));
    xml::StreamWriter writer;
    StartEnvelope(writer, m_options);
    if (!(m_options & soDocument))
        writer.SetAttribute(kSoapEnvelopeNamespace, "encodingStyle", kSoapEncodingNamespace);

    std::string name(method.Name);
    std::string ns;
    if (metaData.Info) {
        name = InvRegistry().ExternalOperationName(*metaData.Info, method.Name);
        ns = InvRegistry().NamespaceOfGuid(metaData.IID);
    }
    name += "Response";
    writer.StartElement(ns, name);
    if (method.ResultInfo) WriteResult(writer, *method.ResultInfo, context.Result(), m_options);
    Append(response, writer.Finish());
}

void TOPToSoapDomConvert::MakeFault(const base::Exception& e, base::ByteBuffer& response) {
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
    WriteTextElement(writer, "faultstring", base::Cp1252ToUtf8(e.Message()));
    if (remotable) {
        std::string uri, name;
        FaultDetailName(*remotable, uri, name);
        writer.StartElement({}, "detail");
        writer.StartElement(uri, name);
        writer.SetAttribute(kXMLSchemaInstanceNamespace, "type", QName(writer, uri, name));
    }
    Append(response, writer.Finish());
}

std::string FixedTextFault(std::string_view message) {
    std::string text =
        "<?xml version=\"1.0\" encoding='UTF-8'?> <SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" ><SOAP-ENV:Body> <SOAP-ENV:Fault> "
        "<faultcode>SOAP-ENV:Server</faultcode><faultstring>";
    xml::AppendEscaped(text, base::Cp1252ToUtf8(message), xml::EscapeFor::Text);
    text += "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return text;
}

}  // namespace soap

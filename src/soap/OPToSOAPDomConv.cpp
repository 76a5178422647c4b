#include "soap/OPToSOAPDomConv.h"

#include "soap/InvokeRegistry.h"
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

// The parts of a response: var and out parameters in order, then the
// result. Objects go out as multi-reference values when the options say so:
// each written once, with an "id", where the options put them (after the
// parts inside the response element, or after it in the Body), referred to
// by "href"; ids count from 1 in every response.
class PartWriter {
public:
    PartWriter(xml::StreamWriter& writer, TSOAPConvertOptions options) : m_writer(writer), m_options(options) {}

    void WritePart(std::string_view name, const TTypeInfo& type, const TValue& value) {
        m_writer.StartElement({}, name);
        if (type.Kind == tkDynArray && IsStringArrayValue(type, value)) {
            WriteArrayResult(m_writer, type, value);
        } else if (type.Kind == tkDynArray || type.Kind == tkClass || type.Form != TLexicalForm::Text) {
            WriteTyped(type, value, true);
        } else {
            if (!(m_options & soSendUntyped))
                m_writer.SetAttribute(kXMLSchemaInstanceNamespace, "type", XmlTypeName(m_writer, type));
            const auto* text = std::get_if<std::string>(&value);
            if (text && !text->empty()) WriteResultText(m_writer, *text, type);
        }
        m_writer.EndElement();
    }

    // An array of strings in the context's own form for them; one never set
    // is an empty array.
    static bool IsStringArrayValue(const TTypeInfo& type, const TValue& value) {
        if (std::holds_alternative<std::vector<std::string>>(value)) return true;
        const TTypeInfo* item = ArrayItemType(type);
        return std::holds_alternative<std::monostate>(value) && ArrayRank(type) == 1 && item &&
               item->Form == TLexicalForm::Text && item->Kind != tkClass && item->Kind != tkDynArray;
    }

    bool HasMultiRefs() const noexcept { return m_next < m_pending.size(); }

    // The objects referred to so far, and those they refer to in turn.
    void WriteMultiRefs() {
        for (; m_next < m_pending.size(); ++m_next) {
            // Copied out: writing one may queue more and move the list.
            const Pending pending = m_pending[m_next];
            std::string uri, name;
            XmlName(*pending.Type, uri, name);
            m_writer.StartElement(uri, name);
            m_writer.SetAttribute({}, "id", std::to_string(static_cast<long long>(m_next + 1)));
            m_writer.SetAttribute(kXMLSchemaInstanceNamespace, "type", QName(m_writer, uri, name));
            // Beside the call's response in the Body, they are marked as no
            // root of the serialisation: readers take the first root as the
            // response.
            if (m_options & soRootRefNodesToBody) m_writer.SetAttribute(kSoapEncodingNamespace, "root", "0");
            WriteMembers(*pending.Type, *pending.Value);
            m_writer.EndElement();
        }
    }

private:
    struct Pending {
        const TTypeInfo* Type;
        const TValue* Value;
    };

    static void XmlName(const TTypeInfo& type, std::string& uri, std::string& name) {
        if (RemTypeRegistry().TypeInfoToXSD(type, uri, name)) return;
        uri = "urn:" + std::string(type.UnitName.empty() ? type.Name : type.UnitName);
        name = std::string(type.Name);
    }
    std::string TypeQName(const TTypeInfo& type) {
        std::string uri, name;
        XmlName(type, uri, name);
        return QName(m_writer, uri, name);
    }

    // The attributes and content of the open element for a value; `typed`
    // writes its xsi:type.
    void WriteTyped(const TTypeInfo& type, const TValue& value, bool typed) {
        if (std::holds_alternative<std::monostate>(value)) {
            m_writer.SetAttribute(kXMLSchemaInstanceNamespace, "nil", "true");
            return;
        }
        if (type.Kind == tkClass) {
            if (m_options & soSendMultiRefObj) {
                m_writer.SetAttribute({}, "href", "#" + std::to_string(static_cast<long long>(m_pending.size() + 1)));
                m_pending.push_back({&type, &value});
                return;
            }
            if (typed) m_writer.SetAttribute(kXMLSchemaInstanceNamespace, "type", TypeQName(type));
            WriteMembers(type, value);
            return;
        }
        if (type.Kind == tkDynArray) {
            WriteArray(type, value);
            return;
        }
        if (typed && !(m_options & soSendUntyped))
            m_writer.SetAttribute(kXMLSchemaInstanceNamespace, "type", XmlTypeName(m_writer, type));
        if (const auto* text = std::get_if<std::string>(&value); text && !text->empty())
            WriteResultText(m_writer, *text, type);
    }

    void WriteMembers(const TTypeInfo& type, const TValue& value) {
        static const TValue kAbsent;
        const auto* object = std::get_if<TCompoundValue>(&value);
        for (std::size_t i = 0; i < type.Members.size(); ++i) {
            const TMemberInfo& member = type.Members[i];
            m_writer.StartElement({}, member.Name);
            WriteTyped(*member.Type, object && i < object->Items.size() ? object->Items[i] : kAbsent, true);
            m_writer.EndElement();
        }
    }

    void WriteArray(const TTypeInfo& type, const TValue& value) {
        static const std::vector<std::string> kNoStrings;
        const TTypeInfo* itemType = ArrayItemType(type);
        const auto* compound = std::get_if<TCompoundValue>(&value);
        const auto* strings = std::get_if<std::vector<std::string>>(&value);
        if (!strings && !compound) strings = &kNoStrings;
        std::string sizes;
        if (compound) {
            for (std::size_t size : compound->Dimensions) {
                if (!sizes.empty()) sizes += ',';
                sizes += std::to_string(static_cast<unsigned long long>(size));
            }
        } else {
            sizes = std::to_string(static_cast<unsigned long long>(strings->size()));
        }
        m_writer.SetAttribute(kXMLSchemaInstanceNamespace, "type", QName(m_writer, kSoapEncodingNamespace, "Array"));
        m_writer.SetAttribute(kSoapEncodingNamespace, "arrayType",
                              (itemType ? TypeQName(*itemType) : QName(m_writer, kXMLSchemaNamespace, "anyType")) + "[" +
                                  sizes + "]");
        if (strings) {
            for (const std::string& item : *strings) {
                m_writer.StartElement({}, "item");
                if (!item.empty()) WriteResultText(m_writer, item, itemType ? *itemType : TypeInfo_WideString);
                m_writer.EndElement();
            }
            return;
        }
        // Items are typed like any value (readers that map items to the
        // array's type by their own type need it); only arrays of strings
        // keep their bare items.
        for (const TValue& item : compound->Items) {
            m_writer.StartElement({}, "item");
            if (itemType) WriteTyped(*itemType, item, true);
            else if (const auto* text = std::get_if<std::string>(&item)) m_writer.AppendText(*text);
            m_writer.EndElement();
        }
    }

    xml::StreamWriter& m_writer;
    TSOAPConvertOptions m_options;
    std::vector<Pending> m_pending;
    std::size_t m_next = 0;
};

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
    ReadRequest(request, metaData, m_options, methodIndex, context);
}

void TOPToSoapDomConvert::MakeResponse(const TIntfMetaData& metaData, int methodIndex,
                                       const THeaderList& headersOut, const TInvContext& context,
                                       base::ByteBuffer& response) {
    // Header objects would be written here; no class of this program makes any.
    (void)headersOut;
    const TIntfMethEntry& method = metaData.Methods.at(static_cast<std::size_t>(methodIndex));
    // Generated prefixes count up through the message: a multi-reference
    // value that a reader moves into the element referring to it keeps a
    // prefix that means its own namespace there too.
    xml::StreamWriter writer("NS", xml::StreamWriter::PrefixNumbering::Counter);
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
    PartWriter parts(writer, m_options);
    for (std::size_t i = 0; i < method.Params.size(); ++i) {
        const TIntfParamEntry& param = method.Params[i];
        if (!(param.Flags & (pfVar | pfOut)) || !param.Info) continue;
        static const TValue kAbsent;
        const std::string paramName =
            metaData.Info ? InvRegistry().ExternalParameterName(*metaData.Info, method.Name, param.Name)
                          : std::string(param.Name);
        parts.WritePart(paramName, *param.Info, i < context.ArgCount() ? context.Arg(i) : kAbsent);
    }
    if (method.ResultInfo) parts.WritePart("return", *method.ResultInfo, context.Result());
    if (parts.HasMultiRefs()) {
        if (m_options & soRootRefNodesToBody) writer.EndElement();
        parts.WriteMultiRefs();
    }
    Append(response, writer.Finish());
}

void TOPToSoapDomConvert::MakeFault(const base::Exception& e, base::ByteBuffer& response) {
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

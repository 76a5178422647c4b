#include "soap/OPToSOAPDomConv.h"

#include <algorithm>

#include "soap/DeclaredFault.h"
#include "soap/EnvelopeReader.h"
#include "soap/InvokeRegistry.h"
#include "soap/LiteralEnvelope.h"
#include "soap/LiteralFault.h"
#include "soap/TypeNames.h"
#include "web/RequestBodyLimit.h"
#include "web/WebRequest.h"
#include "xml/XMLStreamWriter.h"
#include "xml/XMLWriter.h"

namespace soap {

namespace {

// Answers are written straight to text: an envelope is known in order, and
// a tree for it would only be built to be written once.

// The Envelope every written message starts with, left open.
void StartEnvelopeElement(xml::StreamWriter& writer, TSOAPConvertOptions options) {
    writer.StartElement(kSoapEnvelopeNamespace, "Envelope", kSoapEnvelopePrefix);
    writer.DeclareNamespace("xsd", kXMLSchemaNamespace);
    writer.DeclareNamespace("xsi", kXMLSchemaInstanceNamespace);
    if (!(options & soDocument)) writer.DeclareNamespace("SOAP-ENC", kSoapEncodingNamespace);
}

// The Envelope and its Body, left open.
void StartEnvelope(xml::StreamWriter& writer, TSOAPConvertOptions options) {
    StartEnvelopeElement(writer, options);
    writer.StartElement(kSoapEnvelopeNamespace, "Body", kSoapEnvelopePrefix);
}

// The xsi:type value of a type where the writer stands; a type the registry
// does not know goes out as a string.
std::string XsiTypeValue(xml::StreamWriter& writer, const TypeRecord& type) {
    std::string name;
    if (!RemTypeRegistry().VisitXSDName(
            type, [&](std::string_view uri, std::string_view local) { name = writer.QualifiedName(uri, local); }))
        return writer.QualifiedName(kXMLSchemaNamespace, "string");
    return name;
}

// Wide strings are UTF-8 already; 8-bit ones go through the code page,
// unless they are ASCII, which both write alike.
void WriteResultText(xml::StreamWriter& writer, const std::string& text, const TypeRecord& type) {
    // A value of another form than text is in its codec's canonical form,
    // which is ASCII.
    if (type.Kind == tkWString || type.Form != LexicalForm::Text || base::IsAscii(text))
        writer.AppendText(text);
    else
        writer.AppendText(base::Cp1252ToUtf8(text));
}

void WriteArrayResult(xml::StreamWriter& writer, const TypeRecord& type, const CallValue& value) {
    static const std::vector<std::string> kNone;
    const auto* items = std::get_if<std::vector<std::string>>(&value);
    if (!items) items = &kNone;
    const TypeRecord& element = type.ElementType ? *type.ElementType : kWideStringType;
    writer.SetAttribute(kXMLSchemaInstanceNamespace, "type", writer.QualifiedName(kSoapEncodingNamespace, "Array"));
    writer.SetAttribute(
        kSoapEncodingNamespace, "arrayType",
        XsiTypeValue(writer, element) + "[" + std::to_string(static_cast<long long>(items->size())) + "]");
    for (const std::string& item : *items) {
        writer.StartElement(xml::CheckedName("item"));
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
    // Where objects go: as multi-reference values when the options say so,
    // or always in place (in a Header entry or a fault's detail, which
    // readers do not look outside of).
    enum class Objects { AsOptionsSay, InPlace };
    PartWriter(xml::StreamWriter& writer, TSOAPConvertOptions options, Objects objects = Objects::AsOptionsSay)
        : m_writer(writer), m_options(objects == Objects::InPlace ? options & ~soSendMultiRefObj : options) {}

    void WritePart(std::string_view name, const TypeRecord& type, const CallValue& value) {
        m_manyValues = type.Kind == tkDynArray || type.Kind == tkClass;
        m_writer.StartElement({}, name);
        WritePartContent(type, value);
        m_writer.EndElement();
    }

    // A header entry or a fault's detail element: named in its namespace,
    // and in the SOAP encoding, which only the Body states otherwise.
    void WriteQualifiedPart(std::string_view ns, std::string_view name, const TypeRecord& type, const CallValue& value,
                            bool statesEncoding) {
        m_manyValues = type.Kind == tkDynArray || type.Kind == tkClass;
        m_writer.StartElement(ns, name);
        if (statesEncoding && !(m_options & soDocument))
            m_writer.SetAttribute(kSoapEnvelopeNamespace, "encodingStyle", kSoapEncodingNamespace);
        WritePartContent(type, value);
        m_writer.EndElement();
    }

    void WritePartContent(const TypeRecord& type, const CallValue& value) {
        if (type.Kind == tkDynArray && IsStringArrayValue(type, value)) {
            WriteArrayResult(m_writer, type, value);
        } else if (type.Kind == tkDynArray || type.Kind == tkClass || type.Form != LexicalForm::Text) {
            WriteTyped(type, value, true);
        } else {
            if (!(m_options & soSendUntyped))
                m_writer.SetAttribute(kXMLSchemaInstanceNamespace, "type", XsiTypeValue(m_writer, type));
            const auto* text = std::get_if<std::string>(&value);
            if (text && !text->empty()) WriteResultText(m_writer, *text, type);
        }
    }

    // An array of strings in the context's own form for them; one never set
    // is an empty array.
    static bool IsStringArrayValue(const TypeRecord& type, const CallValue& value) {
        if (std::holds_alternative<std::vector<std::string>>(value)) return true;
        const TypeRecord* item = ArrayItemType(type);
        return std::holds_alternative<std::monostate>(value) && ArrayRank(type) == 1 && item &&
               item->Form == LexicalForm::Text && item->Kind != tkClass && item->Kind != tkDynArray;
    }

    bool HasMultiRefs() const noexcept { return m_next < m_pending.size(); }

    // The objects referred to so far, and those they refer to in turn.
    void WriteMultiRefs() {
        m_manyValues = true;
        for (; m_next < m_pending.size(); ++m_next) {
            // Copied out: writing one may queue more and move the list.
            const Pending pending = m_pending[m_next];
            Names().StartElementNamedAfter(*pending.Type);
            m_writer.SetAttribute(m_id, ReferenceText(m_next + 1, false));
            Names().SetTypeAttribute(*pending.Type, TypeNames::Use::Object);
            // Beside the call's response in the Body, they are marked as no
            // root of the serialisation: readers take the first root as the
            // response.
            if (m_options & soRootRefNodesToBody) m_writer.SetAttribute(m_root, "0");
            WriteMembers(*pending.Type, *pending.Value);
            m_writer.EndElement();
        }
    }

private:
    struct Pending {
        const TypeRecord* Type;
        const CallValue* Value;
    };

public:
    // A type without a registration is named after itself, in a namespace
    // of its unit (as the WSDL generator names it).
    static soap::XmlName XmlNameOf(const TypeRecord& type) {
        if (std::optional<soap::XmlName> registered = RemTypeRegistry().TypeInfoToXSD(type)) return *registered;
        return {"urn:" + std::string(type.UnitName.empty() ? type.Name : type.UnitName), std::string(type.Name)};
    }

private:
    const std::string& TypeQName(const TypeRecord& type) { return Names().QualifiedName(type, TypeNames::Use::Object); }

    // The attributes and content of the open element for a value; `typed`
    // writes its xsi:type.
    void WriteTyped(const TypeRecord& type, const CallValue& value, bool typed) {
        if (std::holds_alternative<std::monostate>(value)) {
            m_writer.SetAttribute(kXMLSchemaInstanceNamespace, "nil", "true");
            return;
        }
        if (type.Kind == tkClass) {
            if (m_options & soSendMultiRefObj) {
                m_writer.SetAttribute(m_href, ReferenceText(m_pending.size() + 1, true));
                m_pending.push_back({&type, &value});
                return;
            }
            if (typed) Names().SetTypeAttribute(type, TypeNames::Use::Object);
            WriteMembers(type, value);
            return;
        }
        if (type.Kind == tkDynArray) {
            WriteArray(type, value);
            return;
        }
        if (typed && !(m_options & soSendUntyped)) {
            if (m_manyValues)
                Names().SetTypeAttribute(type, TypeNames::Use::Simple);
            else
                m_writer.SetAttribute(kXMLSchemaInstanceNamespace, "type", XsiTypeValue(m_writer, type));
        }
        if (const auto* text = std::get_if<std::string>(&value); text && !text->empty())
            WriteResultText(m_writer, *text, type);
    }

    void WriteMembers(const TypeRecord& type, const CallValue& value) {
        static const CallValue kAbsent;
        const auto* object = std::get_if<CompoundValue>(&value);
        const std::size_t names = CheckedMemberNames(type);
        for (std::size_t i = 0; i < type.Members.size(); ++i) {
            const MemberRecord& member = type.Members[i];
            if (names != kNotChecked)
                m_writer.StartElement(m_checkedNames[names + i]);
            else
                m_writer.StartElement({}, member.Name);
            WriteTyped(*member.Type, object && i < object->Items.size() ? object->Items[i] : kAbsent, true);
            m_writer.EndElement();
        }
    }

    void WriteArray(const TypeRecord& type, const CallValue& value) {
        static const std::vector<std::string> kNoStrings;
        const TypeRecord* itemType = ArrayItemType(type);
        const auto* compound = std::get_if<CompoundValue>(&value);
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
        m_writer.SetAttribute(kXMLSchemaInstanceNamespace, "type",
                              m_writer.QualifiedName(kSoapEncodingNamespace, "Array"));
        m_writer.SetAttribute(
            kSoapEncodingNamespace, "arrayType",
            (itemType ? TypeQName(*itemType) : m_writer.QualifiedName(kXMLSchemaNamespace, "anyType")) + "[" + sizes +
                "]");
        if (strings) {
            for (const std::string& item : *strings) {
                m_writer.StartElement(xml::CheckedName("item"));
                if (!item.empty()) WriteResultText(m_writer, item, itemType ? *itemType : kWideStringType);
                m_writer.EndElement();
            }
            return;
        }
        // Items are typed like any value (readers that map items to the
        // array's type by their own type need it); only arrays of strings
        // keep their bare items.
        for (const CallValue& item : compound->Items) {
            m_writer.StartElement(xml::CheckedName("item"));
            if (itemType)
                WriteTyped(*itemType, item, true);
            else if (const auto* text = std::get_if<std::string>(&item))
                m_writer.AppendText(*text);
            m_writer.EndElement();
        }
    }

    // Where the member names of a type written before in this answer start
    // in m_checkedNames (an index: writing a member may add more): its first
    // object wrote (and so checked) every one of them, and keeps nothing,
    // so that an answer of one object pays nothing for the many.
    std::size_t CheckedMemberNames(const TypeRecord& type) {
        if (m_lastMembers < m_checkedTypeCount && m_checkedTypes[m_lastMembers].Type == &type)
            return m_checkedTypes[m_lastMembers].First;
        for (std::size_t i = 0; i < m_checkedTypeCount; ++i) {
            if (m_checkedTypes[i].Type != &type) continue;
            m_lastMembers = i;
            return m_checkedTypes[i].First;
        }
        if (std::find(m_objectTypes, m_objectTypes + m_objectTypeCount, &type) == m_objectTypes + m_objectTypeCount) {
            // Beyond the room in place, a type's names are checked again at
            // each of its objects, which costs time but no error.
            if (m_objectTypeCount < kObjectTypes) m_objectTypes[m_objectTypeCount++] = &type;
            return kNotChecked;
        }
        if (m_checkedTypeCount == kObjectTypes) return kNotChecked;
        const std::size_t first = m_checkedNames.size();
        for (const MemberRecord& member : type.Members) m_checkedNames.push_back(xml::CheckedName::Of(member.Name));
        m_checkedTypes[m_checkedTypeCount] = {&type, first};
        m_lastMembers = m_checkedTypeCount++;
        return first;
    }

    // The decimal id of a multi-reference value, or the "#id" that refers
    // to it, in place: written once per value of a large answer.
    std::string_view ReferenceText(std::size_t id, bool reference) noexcept {
        char* const end = m_reference + sizeof m_reference;
        char* at = end;
        do {
            *--at = static_cast<char>('0' + id % 10);
            id /= 10;
        } while (id != 0);
        if (reference) *--at = '#';
        return {at, static_cast<std::size_t>(end - at)};
    }
    char m_reference[24];

    xml::StreamWriter& m_writer;
    TSOAPConvertOptions m_options;
    static constexpr std::size_t kObjectTypes = 8;
    static constexpr std::size_t kNotChecked = static_cast<std::size_t>(-1);
    // The member names of the types checked, one after the other, and where
    // each type's start among them.
    std::vector<xml::CheckedName> m_checkedNames;
    struct CheckedType {
        const TypeRecord* Type;
        std::size_t First;
    };
    CheckedType m_checkedTypes[kObjectTypes];
    std::size_t m_checkedTypeCount = 0;
    std::size_t m_lastMembers = 0;
    // The types written once so far, kept in place: an answer of a few
    // objects allocates nothing for them.
    const TypeRecord* m_objectTypes[kObjectTypes];
    std::size_t m_objectTypeCount = 0;
    // Made at the first value that needs them: an answer of one scalar
    // names its type without them.
    std::optional<TypeNames> m_names;
    TypeNames& Names() {
        if (!m_names) m_names.emplace(m_writer);
        return *m_names;
    }
    // Whether the part being written is an object or an array, whose values
    // keep their types' names; a scalar part has one value to name.
    bool m_manyValues = false;
    std::vector<Pending> m_pending;
    std::size_t m_next = 0;
    // The attributes of every reference and multi-reference value.
    xml::StreamWriter::RepeatedAttribute m_href{{}, "href"};
    xml::StreamWriter::RepeatedAttribute m_id{{}, "id"};
    xml::StreamWriter::RepeatedAttribute m_root{kSoapEncodingNamespace, "root"};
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

// Likewise for a writer's text: an empty buffer holds it where it was
// written, so that the answer is never in memory twice.
void Append(base::ByteBuffer& stream, base::HeapBytes&& text) {
    if (stream.Size() == 0) {
        stream.Hold(std::move(text));
    } else {
        stream.SetPosition(stream.Size());
        stream.Write(text.View());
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

namespace {

// Whether an answer of `method` may carry an object or an array, the values
// that travel as multi-reference values.
bool MayReferToValues(const TIntfMethEntry& method) noexcept {
    auto compound = [](const TypeRecord* type) { return type && (type->Kind == tkClass || type->Kind == tkDynArray); };
    if (compound(method.ResultInfo)) return true;
    for (const TIntfParamEntry& param : method.Params)
        if ((param.Passing == ParameterPassing::Var || param.Passing == ParameterPassing::Out) && compound(param.Info))
            return true;
    return false;
}

}  // namespace

RequestBudgets RequestBudgetsFor(long long bodyLimit) noexcept {
    const std::size_t limit = bodyLimit > 0 ? static_cast<std::size_t>(bodyLimit) : 0;
    constexpr std::size_t kMaxValueBytes = std::size_t{64} << 20;
    RequestBudgets budgets;
    budgets.Elements = std::max<std::size_t>(10000, limit / 16);
    budgets.Attributes = budgets.Elements;
    budgets.Values = std::max<std::size_t>(100000, limit / 8);
    budgets.ValueBytes = std::clamp(limit, std::size_t{1} << 16, kMaxValueBytes / 16) * 16;
    return budgets;
}

RequestBudgets DefaultRequestBudgets() noexcept { return RequestBudgetsFor(web::kDefaultMaxRequestBody); }

RequestBudgets RequestBudgetsOf(const CallContext& call) noexcept {
    return RequestBudgetsFor(call.Request ? call.Request->BodyLimit() : web::kDefaultMaxRequestBody);
}

TRequestCall TOPToSoapDomConvert::MsgToInvContext(std::string_view request, const TIntfMetaData& metaData) const {
    if (IsDocumentLiteral(m_options)) return ReadLiteralRequest(request, metaData, m_budgets);
    return ReadEnvelope(request, metaData, m_options, m_budgets);
}

void TOPToSoapDomConvert::MakeResponse(const TIntfMetaData& metaData, std::size_t methodIndex,
                                       std::span<const HeaderValue> headersOut, const TInvContext& context,
                                       base::ByteBuffer& response) const {
    if (IsDocumentLiteral(m_options)) {
        Append(response, LiteralResponse(metaData, methodIndex, context));
        return;
    }
    const TIntfMethEntry& method = metaData.Methods[methodIndex];
    // Where the answer may hold multi-reference values, generated prefixes
    // count up through the message: a value that a reader moves into the
    // element referring to it keeps a prefix that means its own namespace
    // there too. An answer of scalars alone has nothing to move and keeps
    // the plain numbering.
    xml::StreamWriter writer("NS", MayReferToValues(method) ? xml::StreamWriter::PrefixNumbering::Counter
                                                            : xml::StreamWriter::PrefixNumbering::LowestFree);
    StartEnvelopeElement(writer, m_options);
    if (!headersOut.empty()) {
        writer.StartElement(kSoapEnvelopeNamespace, "Header", kSoapEnvelopePrefix);
        PartWriter entries(writer, m_options, PartWriter::Objects::InPlace);
        for (const HeaderValue& entry : headersOut)
            entries.WriteQualifiedPart(entry.Declaration->Namespace, entry.Declaration->Name, *entry.Declaration->Type,
                                       entry.Value, true);
        writer.EndElement();
    }
    writer.StartElement(kSoapEnvelopeNamespace, "Body", kSoapEnvelopePrefix);
    if (!(m_options & soDocument)) writer.SetAttribute(kSoapEnvelopeNamespace, "encodingStyle", kSoapEncodingNamespace);

    std::string name = ExternalOperationName(metaData, method) + "Response";
    const std::string ns = metaData.Info ? InvRegistry().NamespaceOfGuid(metaData.GUID) : std::string();
    writer.StartElement(ns, name);
    PartWriter parts(writer, m_options);
    for (std::size_t i = 0; i < method.Params.size(); ++i) {
        const TIntfParamEntry& param = method.Params[i];
        if ((param.Passing != ParameterPassing::Var && param.Passing != ParameterPassing::Out) || !param.Info) continue;
        static const CallValue kAbsent;
        parts.WritePart(ExternalParameterName(metaData, method, param), *param.Info,
                        i < context.ArgCount() ? context.Arg(i) : kAbsent);
    }
    if (method.ResultInfo) parts.WritePart("return", *method.ResultInfo, context.Result());
    if (parts.HasMultiRefs()) {
        if (m_options & soRootRefNodesToBody) writer.EndElement();
        parts.WriteMultiRefs();
    }
    Append(response, writer.TakeText());
}

void TOPToSoapDomConvert::MakeFault(const base::Exception& e, base::ByteBuffer& response) const {
    if (IsDocumentLiteral(m_options)) {
        Append(response, LiteralFaultEnvelope(LiteralFaultFor(e)));
        return;
    }
    xml::StreamWriter writer;
    StartEnvelope(writer, m_options);
    writer.StartElement(kSoapEnvelopeNamespace, "Fault", kSoapEnvelopePrefix);
    const auto* remotable = dynamic_cast<const ERemotableException*>(&e);

    writer.TextElement("faultactor", remotable ? base::Cp1252ToUtf8(remotable->FaultActor()) : std::string());
    writer.TextElement("faultcode",
                       std::string(kSoapEnvelopePrefix) + ":" +
                           (remotable ? base::Cp1252ToUtf8(remotable->FaultCode()) : std::string("Server")));
    writer.TextElement("faultstring", e.MessageUtf8());
    if (const auto* declared = dynamic_cast<const EDeclaredFault*>(&e)) {
        const FaultDeclaration& fault = declared->Declaration();
        const XmlName typeName = PartWriter::XmlNameOf(*fault.Type);
        writer.StartElement({}, "detail");
        PartWriter(writer, m_options, PartWriter::Objects::InPlace)
            .WriteQualifiedPart(fault.ElementName.empty() ? std::string_view(typeName.URI) : fault.Namespace,
                                fault.ElementName.empty() ? std::string_view(typeName.Name) : fault.ElementName,
                                *fault.Type, declared->Detail(), false);
    } else if (remotable) {
        const XmlName detail = FaultDetailName(*remotable);
        writer.StartElement({}, "detail");
        writer.StartElement(detail.URI, detail.Name);
        writer.SetAttribute(kXMLSchemaInstanceNamespace, "type", writer.QualifiedName(detail.URI, detail.Name));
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

#include "soap/EnvelopeReader.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "soap/InvokeRegistry.h"
#include "soap/OPToSOAPDomConv.h"
#include "soap/RequestEnvelope.h"
#include "xml/XMLDoc.h"

namespace soap {

namespace {

constexpr std::string_view kXMLSchemaInstance1999Namespace = "http://www.w3.org/1999/XMLSchema-instance";
constexpr std::string_view kXMLSchemaInstance2000Namespace = "http://www.w3.org/2000/10/XMLSchema-instance";
[[noreturn]] void ThrowBadRequest() { throw ESOAPDomConvertError(base::Utf8ToCp1252("Requête SOAP incorrecte")); }

}  // namespace

namespace {

// Only the SOAP 1.1 encoding is understood; an element that names another
// (or a list of several) cannot be read.
void TestEncodingStyle(const xml::Node& element) {
    const xml::Attribute* style = element.FindAttribute(kSoapEnvelopeNamespace, "encodingStyle");
    if (!style || style->Value == kSoapEncodingNamespace) return;
    throw ESOAPDomConvertError(
        base::Utf8Text{base::Format("EncodingStyle %s SOAP non pris en charge", {style->Value})});
}

// One envelope read into one call.
class EnvelopeReader {
public:
    EnvelopeReader(const xml::Node& envelope, const TIntfMetaData& metaData, TSOAPConvertOptions options,
                   TRequestCall& call)
        : m_envelope(envelope), m_metaData(metaData), m_options(options), m_call(call), m_context(call.Context) {}

    // The operation the envelope names, if any, and the header entries read.
    void Read() {
        // A header entry's value may refer to an element of the Body, which
        // may come after the Header.
        for (const auto& child : m_envelope.ChildNodes())
            if (child->IsElement() && child->LocalName() == "Body") {
                m_body = child.get();
                break;
            }
        bool bodySeen = false;
        for (const auto& child : m_envelope.ChildNodes()) {
            if (!child->IsElement()) continue;
            if (child->LocalName() == "Header") {
                ReadHeader(*child);
            } else if (child->LocalName() == "Body") {
                if (bodySeen)
                    throw ESOAPDomConvertError(
                        base::Utf8ToCp1252("Plusieurs éléments de corps ne sont pas pris en charge"));
                bodySeen = true;
                ReadBody(*child);
            }
        }
        m_call.MethodIndex = m_methodIndex;
    }

private:
    // Entries for another actor are passed over; one the interface declares
    // is read into the call's headers (the first of a name and namespace
    // counts); any other is unhandled: a mandatory one stops the call.
    void ReadHeader(const xml::Node& header) {
        m_header = &header;
        m_headerIdsIndexed = false;
        m_headerIds.clear();
        for (const auto& child : header.ChildNodes()) {
            if (!child->IsElement()) continue;
            const xml::Node* entry = child.get();
            if (const xml::Attribute* href = entry->FindAttribute({}, "href"))
                if (const xml::Node* target = FindById(href->Value)) entry = target;
            if (!IsForThisService(*entry)) continue;
            const HeaderDeclaration* declared = DeclaredHeaderOf(m_metaData.Headers, *entry);
            if (!declared) {
                CheckHeaderEntry(*entry);
                continue;
            }
            CallValue value = ReadValue(Resolve(*entry), declared->Type);
            if (!m_call.Headers.FindInbound(*declared)) m_call.Headers.AddInbound(*declared, std::move(value));
        }
        m_header = nullptr;
    }

    // The child of the Envelope whose "id" attribute, after "#", is `href`;
    // the first one in document order.
    const xml::Node* FindById(std::string_view href) { return FindChildById(m_envelope, m_ids, m_idsIndexed, href); }

    // An element of the Body that an encoder wrote apart so that references
    // can share it: it carries an "id", or is marked as no serialisation
    // root. It is never the call.
    static bool IsIndependent(const xml::Node& element) {
        if (element.FindAttribute({}, "id")) return true;
        const xml::Attribute* root = element.FindAttribute(kSoapEncodingNamespace, "root");
        return root && (root->Value == "0" || base::EqualsIgnoreCase(root->Value, "false"));
    }

    // The first child element of the Body that is not an independent one;
    // failing that, the first child element.
    static const xml::Node* MethodElement(const xml::Node& body) {
        for (const auto& child : body.ChildNodes())
            if (child->IsElement() && !IsIndependent(*child)) return child.get();
        return body.FirstChildElement();
    }

    // The element that holds the value of `element`: itself, or the Body
    // element its "href" names (and so on, for a reference to a reference).
    // A reference to nothing, or one that leads back, cannot be read.
    const xml::Node& Resolve(const xml::Node& element) {
        const xml::Node* current = &element;
        std::unordered_set<const xml::Node*> visited;
        while (const xml::Attribute* href = current->FindAttribute({}, "href")) {
            visited.insert(current);
            const xml::Node* target = FindInBody(href->Value);
            // A header entry's values may also stand beside it in the Header.
            if (!target && m_header) target = FindChildById(*m_header, m_headerIds, m_headerIdsIndexed, href->Value);
            if (!target)
                throw ESOAPDomConvertError(
                    base::Utf8Text{base::Format("Requête SOAP incorrecte : référence %s introuvable", {href->Value})});
            if (visited.count(target))
                throw ESOAPDomConvertError(
                    base::Utf8Text{base::Format("Requête SOAP incorrecte : référence %s circulaire", {href->Value})});
            current = target;
        }
        return *current;
    }

    // The child element of `parent` whose "id" attribute, after "#", is
    // `href`; the first one in document order. The index is built on the
    // first reference, so many references do not mean many scans.
    static const xml::Node* FindChildById(const xml::Node& parent,
                                          std::unordered_map<std::string, const xml::Node*>& index, bool& indexed,
                                          std::string_view href) {
        if (!indexed) {
            indexed = true;
            for (const auto& child : parent.ChildNodes()) {
                if (!child->IsElement()) continue;
                if (const xml::Attribute* id = child->FindAttribute({}, "id"))
                    index.emplace("#" + id->Value, child.get());
            }
        }
        auto found = index.find(std::string(href));
        return found == index.end() ? nullptr : found->second;
    }
    const xml::Node* FindInBody(std::string_view href) {
        return m_body ? FindChildById(*m_body, m_bodyIds, m_bodyIdsIndexed, href) : nullptr;
    }

    void ReadBody(const xml::Node& body) {
        // The Envelope's style only matters once there is a Body to read.
        TestEncodingStyle(m_envelope);
        const xml::Node* method = MethodElement(body);
        if (!method) return;  // names no method
        TestEncodingStyle(*method);
        const std::size_t index = LookupMethod(*method);
        const TIntfMethEntry& entry = m_metaData.Methods[index];
        m_context.SetArgCount(entry.Params.size());
        for (std::size_t i = 0; i < entry.Params.size(); ++i) {
            const TIntfParamEntry& param = entry.Params[i];
            if (param.Passing == ParameterPassing::Out) continue;
            const std::string name = ParameterName(entry, param);
            for (const auto& child : method->ChildNodes()) {
                if (!child->IsElement() || !base::EqualsIgnoreCase(child->LocalName(), name)) continue;
                TestEncodingStyle(*child);
                m_context.Arg(i) = ReadValue(Resolve(*child), param.Info);
                break;
            }
        }
        m_methodIndex = index;
    }

    std::size_t LookupMethod(const xml::Node& method) const {
        const std::string& sent = method.LocalName();
        const std::string name = m_metaData.Info ? InvRegistry().InternalOperationName(*m_metaData.Info, sent) : sent;
        const std::size_t childCount = method.ChildElementCount();
        std::size_t exact = 0, exactCount = 0, named = 0, namedCount = 0;
        for (std::size_t i = 0; i < m_metaData.Methods.size(); ++i) {
            const TIntfMethEntry& candidate = m_metaData.Methods[i];
            if (!base::EqualsIgnoreCase(candidate.Name, name)) continue;
            named = i;
            ++namedCount;
            std::size_t outCount = 0;
            for (const TIntfParamEntry& param : candidate.Params)
                if (param.Passing == ParameterPassing::Out) ++outCount;
            if (childCount + outCount == candidate.Params.size()) {
                exact = i;
                ++exactCount;
            }
        }
        if (exactCount == 1) return exact;
        if (exactCount == 0 && namedCount == 1) return named;
        throw ESOAPDomConvertError(
            base::Utf8Text{base::Format("Aucune méthode nommée '%s' n'est supportée par l'interface '%s'",
                                        {sent, base::Cp1252ToUtf8(m_metaData.Name)})});
    }

    std::string ParameterName(const TIntfMethEntry& method, const TIntfParamEntry& param) const {
        if (!m_metaData.Info) return std::string(param.Name);
        return InvRegistry().ExternalParameterName(*m_metaData.Info, method.Name, param.Name);
    }

    // xsi:nil="true" marks an absent value. Older clients write it in the
    // instance namespaces of the schema drafts; they are tried only when the
    // options ask for every schema.
    bool IsNil(const xml::Node& element) const {
        const xml::Attribute* nil = element.FindAttribute(kXMLSchemaInstanceNamespace, "nil");
        if (!nil && (m_options & soTryAllSchema)) {
            for (std::string_view ns : {kXMLSchemaInstance1999Namespace, kXMLSchemaInstance2000Namespace})
                if ((nil = element.FindAttribute(ns, "nil")) != nullptr) break;
        }
        return nil && IsTrueFlag(nil->Value);
    }

    // The XML layer's text is UTF-8: wide strings take it as it is, 8-bit
    // strings through the code page; arrays of strings take their children
    // in order. Other scalars, objects and other arrays are read as typed
    // values (ReadTyped).
    CallValue ReadValue(const xml::Node& element, const TypeRecord* type) {
        if (type && IsStringArray(*type)) {
            if (IsNil(element)) return std::vector<std::string>();
            return ReadStrings(element, *type);
        }
        if (type && (type->Kind == tkDynArray || type->Kind == tkClass || type->Form != LexicalForm::Text))
            return ReadTyped(element, *type, 0);
        return Scalar(element, type);
    }

    std::string Scalar(const xml::Node& element, const TypeRecord* type) const {
        if (IsNil(element)) return {};
        if (type && type->Kind == tkWString) return element.Text();
        return base::Utf8ToCp1252(element.Text());
    }

    std::vector<std::string> ReadStrings(const xml::Node& element, const TypeRecord& type) {
        std::vector<std::string> items;
        for (const auto& child : element.ChildNodes())
            if (child->IsElement()) items.push_back(Scalar(Resolve(*child), type.ElementType));
        return items;
    }

    // Arrays of one dimension whose items are strings keep the context's
    // own form for them.
    static bool IsStringArray(const TypeRecord& type) {
        const TypeRecord* item = type.ElementType;
        return type.Kind == tkDynArray && item && item->Form == LexicalForm::Text &&
               (item->Kind == tkWString || item->Kind == tkLString || item->Kind == tkString);
    }

    // A value of any type, its references followed; nil (or absent, for a
    // member) is std::monostate. `depth` counts the objects and arrays
    // around it.
    // `asRow`: an array read as a row of a larger one, always compound.
    CallValue ReadTyped(const xml::Node& element, const TypeRecord& type, std::size_t depth, bool asRow = false) {
        if (++m_valuesRead > kMaxRequestValues)
            throw ESOAPDomConvertError(base::Format(base::Utf8ToCp1252("Requête SOAP incorrecte : plus de %d valeurs"),
                                                    {std::to_string(static_cast<long long>(kMaxRequestValues))}));
        if (depth > kMaxValueDepth)
            throw ESOAPDomConvertError(
                base::Format(base::Utf8ToCp1252("Requête SOAP incorrecte : plus de %d valeurs imbriquées"),
                             {std::to_string(static_cast<long long>(kMaxValueDepth))}));
        if (IsNil(element)) return {};
        if (type.Kind == tkDynArray || type.Kind == tkClass) {
            // An element that holds itself, through references, has no value.
            if (!m_reading.insert(&element).second)
                throw ESOAPDomConvertError(
                    base::Utf8ToCp1252("Requête SOAP incorrecte : valeur qui se contient elle-même"));
            CallValue value = type.Kind == tkClass            ? ReadObject(element, type, depth)
                              : IsStringArray(type) && !asRow ? CallValue(ReadStrings(element, type))
                                                              : ReadArray(element, type, depth);
            m_reading.erase(&element);
            return value;
        }
        if (type.Form == LexicalForm::Text)
            return type.Kind == tkWString ? element.Text() : base::Utf8ToCp1252(element.Text());
        std::string text = CanonicalText(element.Text(), type.Form);
        if (!type.Values.empty() && std::find(type.Values.begin(), type.Values.end(), text) == type.Values.end())
            throw ESOAPDomConvertError(
                base::Utf8Text{base::Format("Requête SOAP incorrecte : '%s' n'est pas une valeur %s correcte",
                                            {element.Text(), base::Cp1252ToUtf8(type.Name)})});
        return text;
    }

    CallValue ReadObject(const xml::Node& element, const TypeRecord& type, std::size_t depth) {
        CompoundValue object;
        object.Items.reserve(type.Members.size());
        for (const MemberRecord& member : type.Members) {
            CallValue value;
            for (const auto& child : element.ChildNodes()) {
                if (!child->IsElement() || !base::EqualsIgnoreCase(child->LocalName(), member.Name)) continue;
                value = ReadTyped(Resolve(*child), *member.Type, depth + 1);
                break;
            }
            object.Items.push_back(std::move(value));
        }
        return object;
    }

    // The sizes an arrayType attribute declares ("xsd:string[2,3]": 2 and 3;
    // "xsd:string[]": none); the last bracket pair counts ("xsd:int[][2]"
    // is two arrays of int arrays).
    static std::vector<std::size_t> DeclaredSizes(const xml::Node& element) {
        std::vector<std::size_t> sizes;
        const xml::Attribute* arrayType = element.FindAttribute(kSoapEncodingNamespace, "arrayType");
        if (!arrayType) return sizes;
        const std::string& text = arrayType->Value;
        const std::size_t open = text.rfind('[');
        if (open == std::string::npos || text.back() != ']') BadArrayType(text);
        std::string_view inside(text.data() + open + 1, text.size() - open - 2);
        if (inside.empty()) return sizes;
        while (true) {
            const std::size_t comma = inside.find(',');
            long long size = 0;
            if (!base::ParseInt64(base::Trim(inside.substr(0, comma)), size) || size < 0) BadArrayType(text);
            sizes.push_back(static_cast<std::size_t>(size));
            if (comma == std::string_view::npos) break;
            inside.remove_prefix(comma + 1);
        }
        return sizes;
    }
    [[noreturn]] static void BadArrayType(const std::string& text) {
        throw ESOAPDomConvertError(base::Format(
            base::Utf8ToCp1252("Requête SOAP incorrecte : arrayType '%s' incorrect"), {base::Utf8ToCp1252(text)}));
    }
    [[noreturn]] static void SizeMismatch() {
        throw ESOAPDomConvertError(base::Utf8ToCp1252(
            "Requête SOAP incorrecte : le nombre d'éléments du tableau ne correspond pas à sa taille déclarée"));
    }

    // Items in row order. An array of several dimensions comes as one array
    // whose arrayType gives every size, or as an array of arrays of equal
    // length.
    CallValue ReadArray(const xml::Node& element, const TypeRecord& type, std::size_t depth) {
        const std::size_t rank = ArrayRank(type);
        const TypeRecord* itemType = ArrayItemType(type);
        std::vector<const xml::Node*> items;
        for (const auto& child : element.ChildNodes())
            if (child->IsElement()) items.push_back(child.get());
        const std::vector<std::size_t> declared = DeclaredSizes(element);
        CompoundValue array;
        if (rank > 1 && declared.size() <= 1) {
            // Rows, each an array of its own.
            if (!declared.empty() && declared[0] != items.size()) SizeMismatch();
            const TypeRecord* rowType = type.ElementType;
            array.Dimensions = {items.size()};
            for (const xml::Node* item : items) {
                // A row that holds text is an item of an array whose sizes
                // are not given: it cannot be told which row it is in.
                const xml::Node& rowElement = Resolve(*item);
                if (rowElement.ChildElementCount() == 0 && !rowElement.Text().empty())
                    throw ESOAPDomConvertError(
                        base::Format(base::Utf8ToCp1252("Requête SOAP incorrecte : un tableau à %d dimensions sans "
                                                        "arrayType qui en donne les tailles"),
                                     {std::to_string(static_cast<unsigned long long>(rank))}));
                CallValue row = ReadTyped(rowElement, *rowType, depth + 1, true);
                CompoundValue rowValue;
                if (auto* compound = std::get_if<CompoundValue>(&row))
                    rowValue = std::move(*compound);
                else
                    rowValue.Dimensions.assign(rank - 1, 0);
                if (array.Dimensions.size() == 1)
                    array.Dimensions.insert(array.Dimensions.end(), rowValue.Dimensions.begin(),
                                            rowValue.Dimensions.end());
                else if (!std::equal(array.Dimensions.begin() + 1, array.Dimensions.end(), rowValue.Dimensions.begin(),
                                     rowValue.Dimensions.end()))
                    SizeMismatch();
                for (CallValue& value : rowValue.Items) array.Items.push_back(std::move(value));
            }
            if (array.Dimensions.size() == 1) array.Dimensions.resize(rank, 0);
            return array;
        }
        if (!declared.empty()) {
            if (declared.size() != rank) SizeMismatch();
            std::size_t product = 1;
            for (std::size_t size : declared)
                if (__builtin_mul_overflow(product, size, &product)) SizeMismatch();
            if (product != items.size()) SizeMismatch();
            array.Dimensions = declared;
        } else {
            array.Dimensions = {items.size()};
        }
        array.Items.reserve(items.size());
        for (const xml::Node* item : items)
            array.Items.push_back(itemType ? ReadTyped(Resolve(*item), *itemType, depth + 1)
                                           : CallValue(Resolve(*item).Text()));
        return array;
    }

    // The canonical text of a scalar, or the codec's fault; a form without
    // a codec reads as it stands.
    static std::string CanonicalText(const std::string& text, LexicalForm form) {
        const CanonicalTextCodec codec = CanonicalTextCodecOf(form);
        return codec ? codec(text) : text;
    }

    const xml::Node& m_envelope;
    const TIntfMetaData& m_metaData;
    TSOAPConvertOptions m_options;
    std::optional<std::size_t> m_methodIndex;
    TRequestCall& m_call;
    TInvContext& m_context;
    bool m_idsIndexed = false;
    std::unordered_map<std::string, const xml::Node*> m_ids;
    const xml::Node* m_body = nullptr;
    bool m_bodyIdsIndexed = false;
    std::unordered_map<std::string, const xml::Node*> m_bodyIds;
    // The Header whose entry is being read.
    const xml::Node* m_header = nullptr;
    bool m_headerIdsIndexed = false;
    std::unordered_map<std::string, const xml::Node*> m_headerIds;
    // Objects and arrays being read, for references that lead back.
    std::unordered_set<const xml::Node*> m_reading;
    std::size_t m_valuesRead = 0;
};

}  // namespace

TRequestCall ReadEnvelope(std::string_view request, const TIntfMetaData& metaData, TSOAPConvertOptions options) {
    std::unique_ptr<xml::Document> document = ParseRequestEnvelope(request);
    const xml::Node* envelope = document->DocumentElement();
    if (!envelope || envelope->LocalName() != "Envelope" || envelope->NamespaceURI() != kSoapEnvelopeNamespace ||
        envelope->ChildNodes().empty())
        ThrowBadRequest();
    TRequestCall call;
    EnvelopeReader(*envelope, metaData, options, call).Read();
    return call;
}

}  // namespace soap

#include "soap/EnvelopeReader.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "soap/InvokeRegistry.h"
#include "soap/Namespaces.h"
#include "soap/OPToSOAPDomConv.h"
#include "soap/RequestEnvelope.h"
#include "xml/XMLDoc.h"

namespace soap {

namespace {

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

// Elements by their id attribute's value.
using IdIndex = std::unordered_map<std::string_view, const xml::Node*>;

// One envelope read into one call.
class EnvelopeReader {
public:
    EnvelopeReader(const xml::Node& envelope, const TIntfMetaData& metaData, TSOAPConvertOptions options,
                   const RequestBudgets& budgets, TRequestCall& call)
        : m_envelope(envelope),
          m_metaData(metaData),
          m_options(options),
          m_budgets(budgets),
          m_call(call),
          m_context(call.Context) {}

    // The operation the envelope names, if any, and the header entries read.
    void Read() {
        // A header entry's value may refer to an element of the Body, which
        // may come after the Header.
        for (const auto& child : m_envelope.ChildNodes())
            if (child->IsElement() && child->LocalName() == "Body") {
                m_body = child;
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
            const xml::Node* entry = child;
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
    const xml::Node* FindById(std::string_view href) {
        return FindChildById(m_envelope, m_ids, m_idsIndexed, href, false);
    }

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
            if (child->IsElement() && !IsIndependent(*child)) return child;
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
            const xml::Node* target = FindReferenced(href->Value);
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
    // `href`; the first one in document order, or, when `unique`, the one:
    // an id given twice is refused, since a reference to it would mean
    // either value. The index is built on the first reference, so many
    // references do not mean many scans; its keys are the ids as the tree
    // holds them, which lives as long as the reader.
    static const xml::Node* FindChildById(const xml::Node& parent, IdIndex& index, bool& indexed, std::string_view href,
                                          bool unique) {
        if (!indexed) {
            indexed = true;
            for (const auto& child : parent.ChildNodes()) {
                if (!child->IsElement()) continue;
                const xml::Attribute* id = child->FindAttribute({}, "id");
                if (id && !index.emplace(id->Value, child).second && unique)
                    throw ESOAPDomConvertError(base::Utf8Text{
                        base::Format("Requête SOAP incorrecte : identifiant %s donné deux fois", {id->Value})});
            }
        }
        if (href.empty() || href.front() != '#') return nullptr;
        auto found = index.find(href.substr(1));
        return found == index.end() ? nullptr : found->second;
    }
    const xml::Node* FindInBody(std::string_view href) {
        return m_body ? FindChildById(*m_body, m_bodyIds, m_bodyIdsIndexed, href, true) : nullptr;
    }
    // The element a reference names: in the Body, or, for a header entry's
    // values, beside the entry in the Header.
    const xml::Node* FindReferenced(std::string_view href) {
        const xml::Node* target = FindInBody(href);
        if (!target && m_header) target = FindChildById(*m_header, m_headerIds, m_headerIdsIndexed, href, true);
        return target;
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
        m_reading.push_back(method);
        for (std::size_t i = 0; i < entry.Params.size(); ++i) {
            const TIntfParamEntry& param = entry.Params[i];
            if (param.Passing == ParameterPassing::Out) continue;
            const std::string name = ExternalParameterName(m_metaData, entry, param);
            for (const auto& child : method->ChildNodes()) {
                if (!child->IsElement() || !base::EqualsIgnoreCase(child->LocalName(), name)) continue;
                TestEncodingStyle(*child);
                m_context.Arg(i) = ReadValue(ResolveValue(*child, param.Info), param.Info);
                break;
            }
            // Missing or nil, a parameter that must have a value has none to
            // read it as.
            if (param.Required && param.Info && !IsStringType(*param.Info) &&
                std::holds_alternative<std::monostate>(m_context.Arg(i)))
                throw ESOAPDomConvertError(base::Utf8Text{
                    base::Format("Requête SOAP incorrecte : le paramètre '%s' est absent ou nil", {name})});
        }
        m_reading.pop_back();
        m_methodIndex = index;
    }

    std::size_t LookupMethod(const xml::Node& method) const {
        const std::string_view sent = method.LocalName();
        const std::string name =
            m_metaData.Info ? InvRegistry().InternalOperationName(*m_metaData.Info, sent) : std::string(sent);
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

    // xsi:nil="true" marks an absent value. Older clients write it in the
    // instance namespaces of the schema drafts; they are tried only when the
    // options ask for every schema.
    bool IsNil(const xml::Node& element) const {
        const xml::Attribute* nil = FindInstanceAttribute(element, "nil");
        return nil && IsTrueFlag(nil->Value);
    }
    // The attribute `name` of the schema instance namespace; with the
    // options that ask for every schema, of the drafts' too (the current
    // namespace first). One pass over the attributes.
    // Every value names its type, and a parsed request's attributes share
    // the text of the namespace their prefix is declared with: once that
    // text is known to be the instance namespace, the same text needs no
    // comparing again.
    const xml::Attribute* FindInstanceAttribute(const xml::Node& element, std::string_view name) const {
        if (!element.MayHaveAttribute(name)) return nullptr;
        const xml::Attribute* draft = nullptr;
        for (const xml::Attribute& attribute : element.Attributes()) {
            if (attribute.LocalName != name) continue;
            const std::string_view uri = attribute.NamespaceURI;
            if (uri.data() == m_instanceNamespace.data() && uri.size() == m_instanceNamespace.size()) return &attribute;
            if (uri == kXMLSchemaInstanceNamespace) {
                m_instanceNamespace = uri;
                return &attribute;
            }
            if (!draft && (m_options & soTryAllSchema) &&
                (uri == kXMLSchemaInstance1999Namespace || uri == kXMLSchemaInstance2000Namespace))
                draft = &attribute;
        }
        return draft;
    }

    // The value of a parameter. The XML layer's text is UTF-8: wide strings
    // take it as it is, 8-bit strings through the code page; every other
    // type is read as a typed value (ReadTyped).
    CallValue ReadValue(const xml::Node& element, const TypeRecord* type) {
        if (type && IsStringType(*type) && IsNil(element)) return std::string();
        if (type) return ReadTyped(element, *type, 0);
        if (IsNil(element)) return {};
        CheckSimpleContent(element);
        return base::Utf8ToCp1252(element.Text());
    }

    // Strings have an empty value that a missing or nil one reads as (an
    // empty element means it too); every other value must be sent.
    static bool IsStringType(const TypeRecord& type) noexcept {
        return type.Form == LexicalForm::Text &&
               (type.Kind == tkWString || type.Kind == tkLString || type.Kind == tkString);
    }

    // Arrays of one dimension whose items are strings keep the context's
    // own form for them.
    static bool IsStringArray(const TypeRecord& type) {
        const TypeRecord* item = type.ElementType;
        return type.Kind == tkDynArray && item && IsStringType(*item);
    }

    // --- References and types ----------------------------------------------

    // The element that holds a value of `type` sent as `element`: itself, or
    // what its references lead to. Every element on the way that names its
    // type must name one that a value of `type` may have.
    const xml::Node& ResolveValue(const xml::Node& element, const TypeRecord* type) {
        if (type) CheckXsiType(element, *type);
        if (!element.FindAttribute({}, "href")) return element;
        const xml::Node& target = Resolve(element);
        if (type) {
            // The elements between (references to references) are few.
            for (const xml::Node* step = &element; step != &target;) {
                step = FindReferenced(step->FindAttribute({}, "href")->Value);
                CheckXsiType(*step, *type);
            }
        }
        return target;
    }

    // The namespace a prefix of a QName is bound to at `element`; false when
    // it is bound nowhere ("" is the default namespace, which may be none).
    // The items of an array, and the members of an object, share the scope
    // around them: the last scope asked about is remembered (the tree
    // outlives the reader, so its texts may be held).
    bool NamespaceOfPrefix(const xml::Node& element, std::string_view prefix, std::string_view& uri) const {
        if (Declares(element, prefix, uri)) return true;
        const xml::Node* scope = element.Parent();
        if (!scope || scope != m_prefixScope || prefix != m_prefix) {
            m_prefixScope = scope;
            m_prefix = prefix;
            m_prefixBound = InScope(scope, prefix, m_prefixURI);
        }
        uri = m_prefixURI;
        return m_prefixBound;
    }
    // The namespace declared for `prefix` on `element` itself.
    static bool Declares(const xml::Node& element, std::string_view prefix, std::string_view& uri) {
        for (const xml::Attribute& attribute : element.Attributes()) {
            if (!attribute.IsNamespaceDeclaration()) continue;
            const bool declares = prefix.empty() ? attribute.Prefix.empty() && attribute.LocalName == "xmlns"
                                                 : attribute.Prefix == "xmlns" && attribute.LocalName == prefix;
            if (declares) {
                uri = attribute.Value;
                return true;
            }
        }
        return false;
    }
    static bool InScope(const xml::Node* scope, std::string_view prefix, std::string_view& uri) {
        for (const xml::Node* node = scope; node; node = node->Parent())
            if (Declares(*node, prefix, uri)) return true;
        if (prefix == "xml") {
            uri = std::string_view("http://www.w3.org/XML/1998/namespace");
            return true;
        }
        // A client of wide use writes its types with these prefixes in
        // envelopes that bind other ones: they mean what they always do.
        if (prefix == "xsd" || prefix == "xs") {
            uri = kXMLSchemaNamespace;
            return true;
        }
        if (prefix == "SOAP-ENC" || prefix == "soapenc") {
            uri = kSoapEncodingNamespace;
            return true;
        }
        uri = {};
        return prefix.empty();
    }

    // The local names of the XML Schema types (in any of its namespaces, or
    // the SOAP encoding's own elements of the same names) whose values a
    // scalar of `form` reads: its own, and the types derived from the ones
    // its values are written in (an integer is a decimal and reads as a
    // float).
    static bool IsSchemaNameOf(LexicalForm form, std::string_view name) {
        static constexpr std::string_view kIntegers[] = {"int",
                                                         "short",
                                                         "byte",
                                                         "long",
                                                         "integer",
                                                         "unsignedInt",
                                                         "unsignedShort",
                                                         "unsignedByte",
                                                         "unsignedLong",
                                                         "nonNegativeInteger",
                                                         "positiveInteger",
                                                         "nonPositiveInteger",
                                                         "negativeInteger"};
        auto isInteger = [&] {
            return std::find(std::begin(kIntegers), std::end(kIntegers), name) != std::end(kIntegers);
        };
        switch (form) {
            case LexicalForm::Text: return name == "string" || name == "normalizedString" || name == "token";
            case LexicalForm::Int:
            case LexicalForm::Short: return isInteger();
            case LexicalForm::Float:
            case LexicalForm::Double: return name == "float" || name == "double" || name == "decimal" || isInteger();
            case LexicalForm::Decimal: return name == "decimal" || isInteger();
            case LexicalForm::Boolean: return name == "boolean";
            case LexicalForm::DateTime: return name == "dateTime" || name == "timeInstant";
            case LexicalForm::Base64: return name == "base64Binary" || name == "base64";
            case LexicalForm::HexBinary: return name == "hexBinary";
        }
        return false;
    }

    // A value whose xsi:type names a type it cannot have, or a prefix bound
    // nowhere, is refused: reading it as the parameter's type would read
    // something else than the client sent.
    void CheckXsiType(const xml::Node& element, const TypeRecord& type) const {
        const xml::Attribute* xsiType = FindInstanceAttribute(element, "type");
        if (!xsiType) return;
        // The items of an array, and the members of the objects in it, name
        // a few types under the same declarations: what was accepted for one
        // holds for every element that sees the same declarations.
        const xml::Node* scope = DeclaringScope(element);
        for (const AcceptedXsiType& accepted : m_acceptedXsiTypes)
            if (accepted.Type == &type && accepted.Scope == scope && accepted.Value == xsiType->Value) return;
        const std::string_view qname = base::Trim(xsiType->Value);
        const std::size_t colon = qname.find(':');
        const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
        const std::string_view name = colon == std::string_view::npos ? qname : qname.substr(colon + 1);
        std::string_view uri;
        if (!NamespaceOfPrefix(element, prefix, uri))
            throw ESOAPDomConvertError(base::Utf8Text{
                base::Format("Requête SOAP incorrecte : le préfixe du type '%s' n'est pas déclaré", {xsiType->Value})});
        if (TypeAccepts(type, uri, name)) {
            m_acceptedXsiTypes[m_nextAccepted] = {scope, &type, xsiType->Value};
            m_nextAccepted = (m_nextAccepted + 1) % std::size(m_acceptedXsiTypes);
            return;
        }
        throw ESOAPDomConvertError(base::Utf8Text{
            base::Format("Requête SOAP incorrecte : la valeur '%s' de type '%s' n'est pas du type attendu",
                         {element.LocalName(), xsiType->Value})});
    }

    // The innermost element, `element` or one around it, that declares
    // namespaces; null when none does. Elements with the same one see the
    // same prefixes bound to the same namespaces.
    // Siblings mostly ask one after the other: the parent's is remembered.
    const xml::Node* DeclaringScope(const xml::Node& element) const {
        if (DeclaresAny(element)) return &element;
        const xml::Node* parent = element.Parent();
        if (parent && parent == m_scopeOfParent.first) return m_scopeOfParent.second;
        const xml::Node* scope = nullptr;
        for (const xml::Node* node = parent; node && !scope; node = node->Parent())
            if (DeclaresAny(*node)) scope = node;
        m_scopeOfParent = {parent, scope};
        return scope;
    }
    static bool DeclaresAny(const xml::Node& element) noexcept {
        for (const xml::Attribute& attribute : element.Attributes())
            if (attribute.IsNamespaceDeclaration()) return true;
        return false;
    }

    // The registered XML name of `type`, asked of the registry once per
    // type and request: a request names few types, and many values.
    const std::optional<XmlName>& RegisteredName(const TypeRecord& type) const {
        for (const auto& [record, name] : m_registeredNames)
            if (record == &type) return name;
        return m_registeredNames.emplace_back(&type, RemTypeRegistry().TypeInfoToXSD(type)).second;
    }

    bool TypeAccepts(const TypeRecord& type, std::string_view uri, std::string_view name) const {
        if (const std::optional<XmlName>& registered = RegisteredName(type))
            if (registered->URI == uri && registered->Name == name) return true;
        if (type.Kind == tkDynArray) return uri == kSoapEncodingNamespace && name == "Array";
        if (type.Kind == tkClass) {
            if (RegisteredName(type)) return false;
            // Named as the writer names a class without a registration.
            return uri == "urn:" + std::string(type.UnitName.empty() ? type.Name : type.UnitName) && name == type.Name;
        }
        const bool schema = uri == kXMLSchemaNamespace || uri == kXMLSchema1999Namespace ||
                            uri == kXMLSchema2000Namespace || uri == kSoapEncodingNamespace;
        return schema && IsSchemaNameOf(type.Form, name);
    }

    // --- Budgets -------------------------------------------------------------

    void CountValue() {
        if (++m_valuesRead > m_budgets.Values)
            throw ESOAPDomConvertError(base::Format(base::Utf8ToCp1252("Requête SOAP incorrecte : plus de %d valeurs"),
                                                    {std::to_string(static_cast<long long>(m_budgets.Values))}));
    }
    // Slots of an array that are not sent, each a value all the same.
    void CountValues(std::size_t count) {
        if (count > m_budgets.Values - std::min(m_valuesRead, m_budgets.Values)) {
            m_valuesRead = m_budgets.Values;
            CountValue();
        }
        m_valuesRead += count;
    }
    void CountBytes(std::size_t size) {
        m_valueBytes += size;
        if (m_valueBytes > m_budgets.ValueBytes)
            throw ESOAPDomConvertError(
                base::Format(base::Utf8ToCp1252("Requête SOAP incorrecte : des valeurs de plus de %d octets en tout"),
                             {std::to_string(static_cast<long long>(m_budgets.ValueBytes))}));
    }

    // --- Values --------------------------------------------------------------

    // A simple value is text: an element inside it is not a part of the
    // value to drop, and the value cannot be read.
    static void CheckSimpleContent(const xml::Node& element) {
        for (const auto& child : element.ChildNodes())
            if (child->IsElement())
                throw ESOAPDomConvertError(base::Utf8Text{base::Format(
                    "Requête SOAP incorrecte : la valeur simple '%s' contient des éléments", {element.LocalName()})});
    }
    // An object or an array is its elements: text beside them is no part of
    // it, and the value cannot be read.
    static void CheckCompoundContent(const xml::Node& element) {
        for (const auto& child : element.ChildNodes())
            if (child->Kind() == xml::NodeKind::Text)
                throw ESOAPDomConvertError(base::Utf8Text{
                    base::Format("Requête SOAP incorrecte : la valeur '%s' contient du texte hors de ses éléments",
                                 {element.LocalName()})});
    }

    // A value of any type, its references followed; nil is std::monostate.
    // `depth` counts the objects and arrays around it.
    // `asRow`: an array read as a row of a larger one, always compound.
    CallValue ReadTyped(const xml::Node& element, const TypeRecord& type, std::size_t depth, bool asRow = false) {
        CountValue();
        if (depth > kMaxValueDepth)
            throw ESOAPDomConvertError(
                base::Format(base::Utf8ToCp1252("Requête SOAP incorrecte : plus de %d valeurs imbriquées"),
                             {std::to_string(static_cast<long long>(kMaxValueDepth))}));
        // An element that holds itself, through references, has no value;
        // nor has one inside the value being read, the call's own element
        // included.
        if (std::find(m_reading.begin(), m_reading.end(), &element) != m_reading.end())
            throw ESOAPDomConvertError(
                base::Utf8ToCp1252("Requête SOAP incorrecte : valeur qui se contient elle-même"));
        if (IsNil(element)) return {};
        if (type.Kind == tkDynArray || type.Kind == tkClass) {
            m_reading.push_back(&element);
            CallValue value = type.Kind == tkClass ? ReadObject(element, type, depth)
                                                   : ReadArray(element, type, depth, IsStringArray(type) && !asRow);
            m_reading.pop_back();
            return value;
        }
        CheckSimpleContent(element);
        std::string buffer;
        const std::string_view content = element.Text(buffer);
        CountBytes(content.size());
        if (type.Form == LexicalForm::Text)
            return type.Kind == tkWString ? std::string(content) : base::Utf8ToCp1252(content);
        const std::string text(content);
        std::string canonical = CanonicalText(text, type.Form);
        if (!type.Values.empty() && std::find(type.Values.begin(), type.Values.end(), canonical) == type.Values.end())
            throw ESOAPDomConvertError(
                base::Utf8Text{base::Format("Requête SOAP incorrecte : '%s' n'est pas une valeur %s correcte",
                                            {text, base::Cp1252ToUtf8(type.Name)})});
        return canonical;
    }

    // An item of an array of strings in the context's form of the array:
    // an item not sent (nil) is an empty string.
    static std::string StringOf(CallValue item) {
        auto* text = std::get_if<std::string>(&item);
        return text ? std::move(*text) : std::string();
    }

    CallValue ReadObject(const xml::Node& element, const TypeRecord& type, std::size_t depth) {
        CheckCompoundContent(element);
        CompoundValue object;
        object.Items.reserve(type.Members.size());
        for (const MemberRecord& member : type.Members) {
            CallValue value;
            for (const auto& child : element.ChildNodes()) {
                if (!child->IsElement() || !base::EqualsIgnoreCase(child->LocalName(), member.Name)) continue;
                value = ReadTyped(ResolveValue(*child, member.Type), *member.Type, depth + 1);
                break;
            }
            object.Items.push_back(std::move(value));
        }
        return object;
    }

    // The numbers of a list attribute such as "xsd:string[2,3]" (`last`:
    // of its last bracket pair; "xsd:int[][2]" is two arrays of int arrays)
    // or "[1,2]"; none for "[]".
    static std::vector<std::size_t> BracketedNumbers(std::string_view text, bool last, void (*bad)(std::string_view)) {
        std::vector<std::size_t> numbers;
        const std::size_t open = last ? text.rfind('[') : (text.empty() || text.front() != '[' ? text.npos : 0);
        if (open == std::string_view::npos || text.back() != ']') bad(text);
        std::string_view inside = text.substr(open + 1, text.size() - open - 2);
        if (inside.empty()) return numbers;
        while (true) {
            const std::size_t comma = inside.find(',');
            long long number = 0;
            if (!base::ParseInt64(base::Trim(inside.substr(0, comma)), number) || number < 0) bad(text);
            numbers.push_back(static_cast<std::size_t>(number));
            if (comma == std::string_view::npos) break;
            inside.remove_prefix(comma + 1);
        }
        return numbers;
    }
    // The sizes an arrayType attribute declares.
    static std::vector<std::size_t> DeclaredSizes(const xml::Node& element) {
        const xml::Attribute* arrayType = element.FindAttribute(kSoapEncodingNamespace, "arrayType");
        if (!arrayType) return {};
        return BracketedNumbers(arrayType->Value, true, BadArrayType);
    }
    [[noreturn]] static void BadArrayType(std::string_view text) {
        throw ESOAPDomConvertError(
            base::Utf8Text{base::Format("Requête SOAP incorrecte : arrayType '%s' incorrect", {text})});
    }
    [[noreturn]] static void BadPosition(std::string_view text) {
        throw ESOAPDomConvertError(
            base::Utf8Text{base::Format("Requête SOAP incorrecte : position '%s' incorrecte", {text})});
    }
    [[noreturn]] static void SizeMismatch() {
        throw ESOAPDomConvertError(base::Utf8ToCp1252(
            "Requête SOAP incorrecte : le nombre d'éléments du tableau ne correspond pas à sa taille déclarée"));
    }

    // The index in row order of an offset or position ("[1,2]") inside an
    // array of `sizes`; refused outside it.
    static std::size_t LinearIndex(std::string_view text, const std::vector<std::size_t>& sizes) {
        const std::vector<std::size_t> indexes = BracketedNumbers(text, false, BadPosition);
        if (indexes.size() != sizes.size()) BadPosition(text);
        std::size_t linear = 0;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            if (indexes[i] >= sizes[i]) BadPosition(text);
            linear = linear * sizes[i] + indexes[i];
        }
        return linear;
    }

    // Items in row order, whatever their type. An array of several
    // dimensions comes as one array whose arrayType gives every size, or as
    // an array of arrays of equal length. An array sent in part (an offset
    // of its first item sent, positions of its items) has its declared
    // sizes, the items not sent nil.
    // `asStrings`: an array of strings, read straight into the context's
    // form of it (StringOf) rather than into a record per item first, which
    // would hold every item twice while it is converted.
    CallValue ReadArray(const xml::Node& element, const TypeRecord& type, std::size_t depth, bool asStrings) {
        CheckCompoundContent(element);
        const std::size_t rank = ArrayRank(type);
        const TypeRecord* itemType = ArrayItemType(type);
        std::vector<const xml::Node*> items;
        bool positioned = false;
        for (const auto& child : element.ChildNodes()) {
            if (!child->IsElement()) continue;
            items.push_back(child);
            positioned = positioned || child->FindAttribute(kSoapEncodingNamespace, "position");
        }
        const xml::Attribute* offset = element.FindAttribute(kSoapEncodingNamespace, "offset");
        const bool partial = offset || positioned;
        const std::vector<std::size_t> declared = DeclaredSizes(element);
        CompoundValue array;
        if (rank > 1 && declared.size() <= 1) {
            if (partial)
                throw ESOAPDomConvertError(base::Utf8ToCp1252(
                    "Requête SOAP incorrecte : un tableau de tableaux ne peut être transmis en partie"));
            return ReadRows(element, type, rank, declared, items, depth);
        }
        if (declared.empty()) {
            if (partial)
                throw ESOAPDomConvertError(base::Utf8ToCp1252(
                    "Requête SOAP incorrecte : un tableau transmis en partie sans arrayType qui en donne la taille"));
            array.Dimensions = {items.size()};
        } else {
            if (declared.size() != rank) SizeMismatch();
            array.Dimensions = declared;
        }
        std::size_t slots = 1;
        for (std::size_t size : array.Dimensions)
            if (__builtin_mul_overflow(slots, size, &slots)) SizeMismatch();
        auto read = [&](const xml::Node& item) {
            return itemType ? ReadTyped(ResolveValue(item, itemType), *itemType, depth + 1)
                            : CallValue(Resolve(item).Text());
        };
        std::vector<std::string> strings;
        if (!partial) {
            if (slots != items.size()) SizeMismatch();
            if (asStrings) {
                strings.reserve(items.size());
                for (const xml::Node* item : items) strings.push_back(StringOf(read(*item)));
                return strings;
            }
            array.Items.reserve(items.size());
            for (const xml::Node* item : items) array.Items.push_back(read(*item));
            return array;
        }
        // The slots not sent are values of the array all the same.
        if (items.size() > slots) SizeMismatch();
        CountValues(slots - items.size());
        if (asStrings)
            strings.resize(slots);
        else
            array.Items.resize(slots);
        std::vector<bool> sent(slots);
        std::size_t next = offset ? LinearIndex(offset->Value, array.Dimensions) : 0;
        for (const xml::Node* item : items) {
            std::size_t index = next;
            if (const xml::Attribute* position = item->FindAttribute(kSoapEncodingNamespace, "position"))
                index = LinearIndex(position->Value, array.Dimensions);
            else if (index >= slots)
                SizeMismatch();
            if (sent[index])
                throw ESOAPDomConvertError(
                    base::Utf8Text{base::Format("Requête SOAP incorrecte : deux éléments du tableau à la position %s",
                                                {std::to_string(static_cast<unsigned long long>(index))})});
            sent[index] = true;
            if (asStrings)
                strings[index] = StringOf(read(*item));
            else
                array.Items[index] = read(*item);
            next = index + 1;
        }
        if (asStrings) return strings;
        return array;
    }

    // An array of several dimensions sent as rows, each an array of its own.
    CallValue ReadRows(const xml::Node& element, const TypeRecord& type, std::size_t rank,
                       const std::vector<std::size_t>& declared, const std::vector<const xml::Node*>& items,
                       std::size_t depth) {
        (void)element;
        if (!declared.empty() && declared[0] != items.size()) SizeMismatch();
        const TypeRecord* rowType = type.ElementType;
        CompoundValue array;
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
            ResolveValue(*item, rowType);
            CallValue row = ReadTyped(rowElement, *rowType, depth + 1, true);
            CompoundValue rowValue;
            if (auto* compound = std::get_if<CompoundValue>(&row))
                rowValue = std::move(*compound);
            else
                rowValue.Dimensions.assign(rank - 1, 0);
            if (array.Dimensions.size() == 1)
                array.Dimensions.insert(array.Dimensions.end(), rowValue.Dimensions.begin(), rowValue.Dimensions.end());
            else if (!std::equal(array.Dimensions.begin() + 1, array.Dimensions.end(), rowValue.Dimensions.begin(),
                                 rowValue.Dimensions.end()))
                SizeMismatch();
            for (CallValue& value : rowValue.Items) array.Items.push_back(std::move(value));
        }
        if (array.Dimensions.size() == 1) array.Dimensions.resize(rank, 0);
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
    const RequestBudgets& m_budgets;
    std::optional<std::size_t> m_methodIndex;
    TRequestCall& m_call;
    TInvContext& m_context;
    bool m_idsIndexed = false;
    IdIndex m_ids;
    const xml::Node* m_body = nullptr;
    bool m_bodyIdsIndexed = false;
    IdIndex m_bodyIds;
    // The Header whose entry is being read.
    const xml::Node* m_header = nullptr;
    bool m_headerIdsIndexed = false;
    IdIndex m_headerIds;
    // Objects and arrays being read, and the call's element, for references
    // that lead back into them: as many as the values nest (kMaxValueDepth).
    std::vector<const xml::Node*> m_reading;
    std::size_t m_valuesRead = 0;
    std::size_t m_valueBytes = 0;
    mutable std::vector<std::pair<const TypeRecord*, std::optional<XmlName>>> m_registeredNames;
    mutable const xml::Node* m_prefixScope = nullptr;
    mutable std::string_view m_prefix;
    mutable std::string_view m_prefixURI;
    mutable bool m_prefixBound = false;
    // The last xsi:type values accepted, for a type, under the declarations
    // of a scope (the tree outlives the reader, so its texts may be held).
    struct AcceptedXsiType {
        const xml::Node* Scope = nullptr;
        const TypeRecord* Type = nullptr;
        std::string_view Value;
    };
    mutable AcceptedXsiType m_acceptedXsiTypes[8];
    mutable std::size_t m_nextAccepted = 0;
    // A text of the tree known to be the instance namespace.
    mutable std::string_view m_instanceNamespace = kXMLSchemaInstanceNamespace;
    mutable std::pair<const xml::Node*, const xml::Node*> m_scopeOfParent{nullptr, nullptr};
};

}  // namespace

TRequestCall ReadEnvelope(std::string_view request, const TIntfMetaData& metaData, TSOAPConvertOptions options,
                          const RequestBudgets& budgets) {
    std::unique_ptr<xml::Document> document = ParseRequestEnvelope(request, budgets);
    const xml::Node* envelope = document->DocumentElement();
    if (!envelope || envelope->LocalName() != "Envelope" || envelope->NamespaceURI() != kSoapEnvelopeNamespace ||
        envelope->ChildNodes().empty())
        ThrowBadRequest();
    TRequestCall call;
    EnvelopeReader(*envelope, metaData, options, budgets, call).Read();
    return call;
}

}  // namespace soap

#include "GenericCallValues.h"

#include <algorithm>
#include <memory>

#include "base/Text.h"
#include "interop/InteropIntf.h"
#include "soap/InvokeRegistry.h"
#include "soap/Namespaces.h"
#include "xml/XMLDoc.h"

namespace fuzzsupport {

namespace {

// Where a value stands: a parameter or an array item that is a string
// reads nil as the empty string, as the service does; a member keeps nil.
enum class Place { Part, Member, Item };

class Reader {
public:
    explicit Reader(const xml::Node& body) : m_body(body) {}

    // False when the value is beyond this reader.
    bool Value(const xml::Node* sent, const soap::TypeRecord& type, Place place, std::string& out) {
        if (!sent) {
            out += IsString(type) && place == Place::Part ? "0:" : "nil";
            return true;
        }
        const xml::Node* element = Follow(*sent);
        if (!element) return false;
        const xml::Attribute* nil = nullptr;
        for (std::string_view ns : {soap::kXMLSchemaInstanceNamespace, soap::kXMLSchemaInstance1999Namespace,
                                    soap::kXMLSchemaInstance2000Namespace})
            if (!nil) nil = element->FindAttribute(ns, "nil");
        if (nil && (nil->Value == "1" || base::EqualsIgnoreCase(nil->Value, "true"))) {
            out += IsString(type) && place != Place::Member ? "0:" : "nil";
            return true;
        }
        if (type.Kind == soap::tkClass) return Object(*element, type, out);
        if (type.Kind == soap::tkDynArray) return Array(*element, type, out);
        for (const auto& child : element->ChildNodes())
            if (child->IsElement()) return false;
        std::string text = element->Text();
        if (const soap::CanonicalTextCodec codec = soap::CanonicalTextCodecOf(type.Form)) {
            try {
                text = codec(text);
            } catch (const base::Exception&) {
                text = "<not a value>";
            }
        }
        out += std::to_string(text.size()) + ":" + text;
        return true;
    }

private:
    static bool IsString(const soap::TypeRecord& type) {
        return type.Kind == soap::tkWString || type.Kind == soap::tkLString || type.Kind == soap::tkString;
    }

    // The element a reference leads to (a child of the Body by its id), or
    // the element itself.
    const xml::Node* Follow(const xml::Node& element) const {
        const xml::Node* current = &element;
        for (int steps = 0; steps < 32; ++steps) {
            const xml::Attribute* href = current->FindAttribute({}, "href");
            if (!href) return current;
            if (href->Value.empty() || href->Value[0] != '#') return nullptr;
            const xml::Node* target = nullptr;
            for (const auto& child : m_body.ChildNodes()) {
                if (!child->IsElement()) continue;
                const xml::Attribute* id = child->FindAttribute({}, "id");
                if (id && id->Value == std::string_view(href->Value).substr(1)) {
                    if (target) return nullptr;  // an id given twice
                    target = child;
                }
            }
            if (!target) return nullptr;
            current = target;
        }
        return nullptr;
    }

    bool Object(const xml::Node& element, const soap::TypeRecord& type, std::string& out) {
        if (++m_depth > 16) return false;
        out += "{";
        for (const soap::MemberRecord& member : type.Members) {
            const xml::Node* sent = nullptr;
            for (const auto& child : element.ChildNodes())
                if (child->IsElement() && base::EqualsIgnoreCase(child->LocalName(), member.Name)) {
                    sent = child;
                    break;
                }
            if (!Value(sent, *member.Type, Place::Member, out)) return false;
            out += ",";
        }
        out += "}";
        --m_depth;
        return true;
    }

    bool Array(const xml::Node& element, const soap::TypeRecord& type, std::string& out) {
        if (++m_depth > 16) return false;
        const std::size_t rank = soap::ArrayRank(type);
        const soap::TypeRecord* itemType = soap::ArrayItemType(type);
        if (!itemType || element.FindAttribute(soap::kSoapEncodingNamespace, "offset")) return false;
        std::vector<const xml::Node*> items;
        for (const auto& child : element.ChildNodes()) {
            if (child->Kind() == xml::NodeKind::Text) return false;
            if (!child->IsElement()) continue;
            if (child->FindAttribute(soap::kSoapEncodingNamespace, "position")) return false;
            items.push_back(child);
        }
        std::string sizes = std::to_string(items.size());
        if (rank > 1) {
            // Only the form whose arrayType gives every size.
            const xml::Attribute* arrayType = element.FindAttribute(soap::kSoapEncodingNamespace, "arrayType");
            if (!arrayType) return false;
            const std::size_t open = arrayType->Value.rfind('[');
            if (open == std::string::npos || arrayType->Value.back() != ']') return false;
            sizes.clear();
            for (char c : std::string_view(arrayType->Value).substr(open + 1, arrayType->Value.size() - open - 2))
                if (c != ' ') sizes += c;
            if (std::count(sizes.begin(), sizes.end(), ',') + 1 != static_cast<long>(rank)) return false;
            // Leading zeros and signs are the typed road's business.
            for (char c : sizes)
                if (c != ',' && (c < '0' || c > '9')) return false;
        }
        out += "[" + sizes + "](";
        for (const xml::Node* item : items) {
            if (!Value(item, *itemType, Place::Item, out)) return false;
            out += ",";
        }
        out += ")";
        --m_depth;
        return true;
    }

    const xml::Node& m_body;
    int m_depth = 0;
};

const xml::Node* Child(const xml::Node& parent, std::string_view localName) {
    for (const auto& child : parent.ChildNodes())
        if (child->IsElement() && child->LocalName() == localName) return child;
    return nullptr;
}

// The Body of an envelope, or nullptr.
const xml::Node* BodyOf(const std::unique_ptr<xml::Document>& document) {
    const xml::Node* envelope = document ? document->DocumentElement() : nullptr;
    if (!envelope || envelope->LocalName() != "Envelope" || envelope->NamespaceURI() != soap::kSoapEnvelopeNamespace)
        return nullptr;
    return Child(*envelope, "Body");
}

std::unique_ptr<xml::Document> Parse(std::string_view body) {
    try {
        return xml::Document::Parse(body);
    } catch (const base::Exception&) {
        return nullptr;
    }
}

}  // namespace

std::optional<GenericCall> ReadGenericCall(std::string_view bytes) {
    const std::unique_ptr<xml::Document> document = Parse(bytes);
    const xml::Node* body = BodyOf(document);
    if (!body) return std::nullopt;
    // The call: the first element of the Body that is not a value apart.
    const xml::Node* call = nullptr;
    for (const auto& child : body->ChildNodes()) {
        if (!child->IsElement() || child->FindAttribute({}, "id")) continue;
        const xml::Attribute* root = child->FindAttribute(soap::kSoapEncodingNamespace, "root");
        if (root && (root->Value == "0" || base::EqualsIgnoreCase(root->Value, "false"))) continue;
        call = child;
        break;
    }
    if (!call) return std::nullopt;
    GenericCall result;
    for (const soap::TIntfMethEntry& method : InteropTestPortType::Description().Methods)
        if (base::EqualsIgnoreCase(method.Name, call->LocalName())) {
            if (result.Method) return std::nullopt;
            result.Method = &method;
        }
    if (!result.Method) return std::nullopt;
    Reader reader(*body);
    for (const soap::TIntfParamEntry& param : result.Method->Params) {
        if (param.Passing == soap::ParameterPassing::Out) continue;
        const xml::Node* sent = nullptr;
        for (const auto& child : call->ChildNodes())
            if (child->IsElement() && base::EqualsIgnoreCase(child->LocalName(), param.Name)) {
                sent = child;
                break;
            }
        std::string value;
        if (!reader.Value(sent, *param.Info, Place::Part, value)) return std::nullopt;
        result.Values.push_back(std::move(value));
    }
    return result;
}

std::optional<std::vector<std::string>> ReadGenericAnswer(std::string_view bytes, const soap::TIntfMethEntry& method) {
    const std::unique_ptr<xml::Document> document = Parse(bytes);
    const xml::Node* body = BodyOf(document);
    if (!body) return std::nullopt;
    const xml::Node* response = Child(*body, std::string(method.Name) + "Response");
    if (!response) return std::nullopt;
    Reader reader(*body);
    std::vector<std::string> values;
    // Out parameters may be nil, as members may.
    auto part = [&](std::string_view name, const soap::TypeRecord& type, Place place) {
        std::string value;
        if (!reader.Value(Child(*response, name), type, place, value)) return false;
        values.push_back(std::move(value));
        return true;
    };
    for (const soap::TIntfParamEntry& param : method.Params)
        if (param.Passing == soap::ParameterPassing::Out && !part(param.Name, *param.Info, Place::Member))
            return std::nullopt;
    if (method.ResultInfo && !part("return", *method.ResultInfo, Place::Part)) return std::nullopt;
    return values;
}

}  // namespace fuzzsupport

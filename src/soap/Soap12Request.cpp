#include "soap/Soap12Envelope.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/Text.h"
#include "soap/InvokeRegistry.h"
#include "soap/LiteralValues.h"
#include "soap/Namespaces.h"
#include "soap/OPToSOAPDomConv.h"
#include "soap/RequestEnvelope.h"
#include "soap/Soap12Fault.h"
#include "soap/Soap12Names.h"
#include "xml/XMLDoc.h"

namespace soap {

namespace {

[[noreturn]] void Fail(Soap12FaultCode code, std::string reason, XmlName subcode = {}) {
    TSoap12Fault fault;
    fault.Code = code;
    fault.Reason = std::move(reason);
    fault.Subcode = std::move(subcode);
    throw ESoap12Fault(std::move(fault));
}
[[noreturn]] void BadRequest() { Fail(Soap12FaultCode::Sender, "Requête SOAP incorrecte"); }

XmlName RpcCode(std::string_view name) { return {std::string(kSoap12RpcNamespace), std::string(name)}; }
XmlName EncodingCode(std::string_view name) { return {std::string(kSoap12EncodingNamespace), std::string(name)}; }

bool IsSoap12Element(const xml::Node& node, std::string_view localName) {
    return node.IsElement() && node.LocalName() == localName && node.NamespaceURI() == kSoap12EnvelopeNamespace;
}

// An xs:boolean attribute of the envelope namespace; absent is false, and a
// value that is no boolean cannot be read.
bool BooleanAttribute(const xml::Node& element, std::string_view name) {
    const xml::Attribute* attribute = element.FindAttribute(kSoap12EnvelopeNamespace, name);
    if (!attribute) return false;
    const std::string_view value = base::Trim(attribute->Value);
    if (value == "true" || value == "1") return true;
    if (value == "false" || value == "0") return false;
    Fail(Soap12FaultCode::Sender,
         base::Format("Requête SOAP incorrecte : valeur '%s' incorrecte pour l'attribut %s", {attribute->Value, name}));
}

// This program is the ultimate receiver of every request: it plays "next"
// and "ultimateReceiver" (a block without role is the ultimate receiver's),
// and no other role. A block for another role is left alone: it would be
// relayed, or dropped, by a node that forwards, and this one forwards
// nothing.
bool IsAddressedHere(const xml::Node& block) {
    const xml::Attribute* role = block.FindAttribute(kSoap12EnvelopeNamespace, "role");
    return !role || role->Value == kSoap12RoleNext || role->Value == kSoap12RoleUltimateReceiver;
}

// No header block is understood by this program: every mandatory block
// addressed to it is named in one MustUnderstand fault, before anything of
// the Body is done.
void CheckHeader(const xml::Node& header) {
    TSoap12Fault fault;
    for (const auto& child : header.ChildNodes()) {
        if (!child->IsElement()) continue;
        const xml::Node& block = *child;
        const bool mustUnderstand = BooleanAttribute(block, "mustUnderstand");
        (void)BooleanAttribute(block, "relay");
        if (!mustUnderstand || !IsAddressedHere(block)) continue;
        if (fault.NotUnderstood.empty()) {
            fault.Reason = base::Format("L'en-tête soap %s n'a pu être géré car l'attribut 'mustUnderstand' est à True",
                                        {block.LocalName()});
            if (const xml::Attribute* role = block.FindAttribute(kSoap12EnvelopeNamespace, "role"))
                fault.Role = role->Value;
        }
        fault.NotUnderstood.push_back({std::string(block.NamespaceURI()), std::string(block.LocalName())});
    }
    if (fault.NotUnderstood.empty()) return;
    fault.Code = Soap12FaultCode::MustUnderstand;
    throw ESoap12Fault(std::move(fault));
}

// Text that is not layout; comments are not content either.
bool IsMeaningfulText(const xml::Node& node) {
    return node.Kind() == xml::NodeKind::Text && !base::Trim(node.Value()).empty();
}

// The Body of an Envelope whose children are an optional Header and the
// Body, in that order, and nothing else; the Header's blocks checked.
const xml::Node& CheckedBody(const xml::Node& envelope) {
    const xml::Node* body = nullptr;
    bool headerAllowed = true;
    for (const auto& child : envelope.ChildNodes()) {
        if (!child->IsElement()) {
            if (IsMeaningfulText(*child)) BadRequest();
            continue;
        }
        if (headerAllowed && IsSoap12Element(*child, "Header")) {
            CheckHeader(*child);
        } else if (IsSoap12Element(*child, "Body")) {
            if (body) Fail(Soap12FaultCode::Sender, "Plusieurs éléments de corps ne sont pas pris en charge");
            body = child;
        } else {
            BadRequest();
        }
        headerAllowed = false;
    }
    if (!body) BadRequest();
    return *body;
}

// The Body's one element; a Body that holds anything else (no element,
// several, or text beside it) cannot be called.
const xml::Node& CallElement(const xml::Node& body) {
    const xml::Node* element = nullptr;
    for (const auto& child : body.ChildNodes()) {
        if (child->IsElement()) {
            if (element) BadRequest();
            element = child;
        } else if (IsMeaningfulText(*child)) {
            BadRequest();
        }
    }
    if (!element) BadRequest();
    return *element;
}

void TestEncodingStyle(const xml::Node& element) {
    const xml::Attribute* style = element.FindAttribute(kSoap12EnvelopeNamespace, "encodingStyle");
    if (!style || style->Value == kSoap12EncodingNamespace) return;
    Fail(Soap12FaultCode::DataEncodingUnknown,
         base::Format("EncodingStyle %s SOAP non pris en charge", {style->Value}));
}

[[noreturn]] void NoSuchMethod(const xml::Node& element, const TIntfMetaData& metaData, XmlName subcode) {
    Fail(Soap12FaultCode::Sender,
         base::Format("Aucune méthode nommée '%s' n'est supportée par l'interface '%s'",
                      {element.LocalName(), base::Cp1252ToUtf8(metaData.Name)}),
         std::move(subcode));
}

// As SOAP 1.1's rpc endpoint: the operation's name with letter case
// ignored, its namespace not compared; of several of that name, the one
// whose parameters the children fill.
std::size_t LookupProcedure(const TIntfMetaData& metaData, const xml::Node& element) {
    const std::string_view sent = element.LocalName();
    const std::string name =
        metaData.Info ? InvRegistry().InternalOperationName(*metaData.Info, sent) : std::string(sent);
    const std::size_t childCount = element.ChildElementCount();
    std::vector<std::size_t> named, exact;
    for (std::size_t i = 0; i < metaData.Methods.size(); ++i) {
        const TIntfMethEntry& candidate = metaData.Methods[i];
        if (!base::EqualsIgnoreCase(candidate.Name, name)) continue;
        named.push_back(i);
        std::size_t outCount = 0;
        for (const TIntfParamEntry& param : candidate.Params)
            if (param.Passing == ParameterPassing::Out) ++outCount;
        if (childCount + outCount == candidate.Params.size()) exact.push_back(i);
    }
    if (exact.size() == 1) return exact[0];
    if (exact.empty() && named.size() == 1) return named[0];
    NoSuchMethod(element, metaData, RpcCode("ProcedureNotPresent"));
}

// As SOAP 1.1's literal endpoint: the name exactly, in the interface's
// namespace.
std::size_t LookupWrapped(const TIntfMetaData& metaData, const xml::Node& wrapper) {
    if (wrapper.NamespaceURI() == InvRegistry().NamespaceOfGuid(metaData.GUID))
        for (std::size_t i = 0; i < metaData.Methods.size(); ++i)
            if (ExternalOperationName(metaData, metaData.Methods[i]) == wrapper.LocalName()) return i;
    NoSuchMethod(wrapper, metaData, {});
}

// SOAP 1.2's encoding of a call's arguments: a value shared by several
// accessors is written once, where any of them stands, with an enc:id, and
// the others refer to it with an enc:ref naming that id.
class EncodedReader {
public:
    EncodedReader(const xml::Node& body, std::size_t maxValues) : m_body(body), m_maxValues(maxValues) {}

    CallValue ReadArgument(const xml::Node& element, const TypeRecord* type) {
        TestEncodingStyle(element);
        const xml::Node& value = Resolve(element);
        if (!type) return LiteralScalarText(value, type);
        if (type->Kind == tkDynArray || type->Kind == tkClass || type->Form != LexicalForm::Text)
            return ReadTyped(value, *type, 0);
        CheckNodeType(value, *type);
        return LiteralScalarText(value, type);
    }

private:
    // The element that holds the value of an accessor: itself, or the one
    // whose enc:id its enc:ref names.
    const xml::Node& Resolve(const xml::Node& element) {
        const xml::Attribute* ref = element.FindAttribute(kSoap12EncodingNamespace, "ref");
        if (!ref) return element;
        IndexIds();
        auto found = m_ids.find(std::string(base::Trim(ref->Value)));
        if (found == m_ids.end())
            Fail(Soap12FaultCode::Sender,
                 base::Format("Requête SOAP incorrecte : référence %s introuvable", {ref->Value}),
                 EncodingCode("MissingID"));
        // The value is the element that carries the id; a reference found
        // there too names no value.
        if (found->second->FindAttribute(kSoap12EncodingNamespace, "ref"))
            Fail(Soap12FaultCode::Sender,
                 base::Format("Requête SOAP incorrecte : référence %s circulaire", {ref->Value}));
        return *found->second;
    }

    // Every enc:id of the Body, found on the first reference.
    void IndexIds() {
        if (m_indexed) return;
        m_indexed = true;
        std::vector<const xml::Node*> pending{&m_body};
        while (!pending.empty()) {
            const xml::Node* node = pending.back();
            pending.pop_back();
            for (const auto& child : node->ChildNodes()) {
                if (!child->IsElement()) continue;
                if (const xml::Attribute* id = child->FindAttribute(kSoap12EncodingNamespace, "id"))
                    m_ids.emplace(std::string(base::Trim(id->Value)), child);
                pending.push_back(child);
            }
        }
    }

    static bool IsStringArray(const TypeRecord& type) {
        const TypeRecord* item = type.ElementType;
        return type.Kind == tkDynArray && item && item->Form == LexicalForm::Text &&
               (item->Kind == tkWString || item->Kind == tkLString || item->Kind == tkString);
    }

    CallValue ReadTyped(const xml::Node& element, const TypeRecord& type, std::size_t depth, bool asRow = false) {
        if (++m_valuesRead > m_maxValues)
            Fail(Soap12FaultCode::Sender, base::Format("Requête SOAP incorrecte : plus de %d valeurs",
                                                       {std::to_string(static_cast<long long>(m_maxValues))}));
        if (depth > kMaxValueDepth)
            Fail(Soap12FaultCode::Sender, base::Format("Requête SOAP incorrecte : plus de %d valeurs imbriquées",
                                                       {std::to_string(static_cast<long long>(kMaxValueDepth))}));
        if (IsNilElement(element)) return {};
        CheckNodeType(element, type);
        if (type.Kind == tkDynArray || type.Kind == tkClass) {
            if (!m_reading.insert(&element).second)
                Fail(Soap12FaultCode::Sender, "Requête SOAP incorrecte : valeur qui se contient elle-même");
            CallValue value;
            if (type.Kind == tkClass)
                value = ReadObject(element, type, depth);
            else if (IsStringArray(type) && !asRow)
                value = ReadStrings(element, type);
            else
                value = ReadArray(element, type, depth);
            m_reading.erase(&element);
            return value;
        }
        if (type.Form == LexicalForm::Text)
            return type.Kind == tkWString ? element.Text() : base::Utf8ToCp1252(element.Text());
        const CanonicalTextCodec codec = CanonicalTextCodecOf(type.Form);
        return codec ? codec(element.Text()) : element.Text();
    }

    // enc:nodeType, when sent, must say what the parameter's type is: a
    // value of another kind does not fit it.
    static void CheckNodeType(const xml::Node& element, const TypeRecord& type) {
        const xml::Attribute* nodeType = element.FindAttribute(kSoap12EncodingNamespace, "nodeType");
        if (!nodeType) return;
        const std::string_view expected = type.Kind == tkClass      ? "struct"
                                          : type.Kind == tkDynArray ? "array"
                                                                    : "simple";
        const std::string_view sent = base::Trim(nodeType->Value);
        if (sent == expected) return;
        if (sent != "simple" && sent != "struct" && sent != "array")
            throw ESOAPDomConvertError(
                base::Utf8Text{base::Format("Requête SOAP incorrecte : nodeType '%s' incorrect", {nodeType->Value})});
        throw ESOAPDomConvertError(base::Utf8Text{base::Format(
            "Requête SOAP incorrecte : valeur de nature '%s' pour un paramètre de nature '%s'", {sent, expected})});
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

    std::vector<std::string> ReadStrings(const xml::Node& element, const TypeRecord& type) {
        CheckedSizes(element, 1, ItemElements(element).size());
        std::vector<std::string> items;
        for (const xml::Node* item : ItemElements(element)) {
            if (++m_valuesRead > m_maxValues)
                Fail(Soap12FaultCode::Sender, base::Format("Requête SOAP incorrecte : plus de %d valeurs",
                                                           {std::to_string(static_cast<long long>(m_maxValues))}));
            items.push_back(LiteralScalarText(Resolve(*item), type.ElementType));
        }
        return items;
    }

    static std::vector<const xml::Node*> ItemElements(const xml::Node& element) {
        std::vector<const xml::Node*> items;
        for (const auto& child : element.ChildNodes())
            if (child->IsElement()) items.push_back(child);
        return items;
    }

    // The sizes enc:arraySize gives ("2 3"; "*" for a first size left to the
    // items), checked against the array's rank and its items; none when it
    // is absent.
    static std::vector<std::size_t> CheckedSizes(const xml::Node& element, std::size_t rank, std::size_t itemCount) {
        std::vector<std::size_t> sizes;
        const xml::Attribute* arraySize = element.FindAttribute(kSoap12EncodingNamespace, "arraySize");
        if (!arraySize) return sizes;
        std::string_view rest = base::Trim(arraySize->Value);
        bool open = false;
        while (!rest.empty()) {
            const std::size_t space = rest.find_first_of(" \t\r\n");
            const std::string_view word = rest.substr(0, space);
            long long size = 0;
            if (word == "*" && sizes.empty() && !open) {
                open = true;
                sizes.push_back(0);
            } else if (base::ParseInt64(word, size) && size >= 0) {
                sizes.push_back(static_cast<std::size_t>(size));
            } else {
                BadArraySize(arraySize->Value);
            }
            rest = space == std::string_view::npos ? std::string_view{} : base::Trim(rest.substr(space));
        }
        if (sizes.size() != rank) SizeMismatch();
        std::size_t product = 1;
        for (std::size_t i = open ? 1 : 0; i < sizes.size(); ++i)
            if (__builtin_mul_overflow(product, sizes[i], &product)) SizeMismatch();
        if (open) {
            if (product == 0 || itemCount % product != 0) SizeMismatch();
            sizes[0] = itemCount / product;
        } else if (product != itemCount) {
            SizeMismatch();
        }
        return sizes;
    }
    [[noreturn]] static void BadArraySize(std::string_view text) {
        Fail(Soap12FaultCode::Sender, base::Format("Requête SOAP incorrecte : arraySize '%s' incorrect", {text}));
    }
    [[noreturn]] static void SizeMismatch() {
        Fail(Soap12FaultCode::Sender,
             "Requête SOAP incorrecte : le nombre d'éléments du tableau ne correspond pas à sa taille déclarée");
    }

    // Items in row order: an array of several dimensions comes as one array
    // whose arraySize gives every size, or as an array of rows of equal
    // length.
    CallValue ReadArray(const xml::Node& element, const TypeRecord& type, std::size_t depth) {
        const std::size_t rank = ArrayRank(type);
        const TypeRecord* itemType = ArrayItemType(type);
        const std::vector<const xml::Node*> items = ItemElements(element);
        std::vector<std::size_t> sizes = CheckedSizes(element, rank, items.size());
        CompoundValue array;
        if (rank > 1 && sizes.empty()) {
            array.Dimensions = {items.size()};
            for (const xml::Node* item : items) {
                // A row that holds text is an item of an array whose sizes
                // are not given: it cannot be told which row it is in.
                const xml::Node& rowElement = Resolve(*item);
                if (rowElement.ChildElementCount() == 0 && !rowElement.Text().empty())
                    Fail(Soap12FaultCode::Sender,
                         base::Format("Requête SOAP incorrecte : un tableau à %d dimensions sans arraySize qui en "
                                      "donne les tailles",
                                      {std::to_string(static_cast<unsigned long long>(rank))}));
                CallValue row = ReadTyped(rowElement, *type.ElementType, depth + 1, true);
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
        array.Dimensions = sizes.empty() ? std::vector<std::size_t>{items.size()} : sizes;
        array.Items.reserve(items.size());
        for (const xml::Node* item : items)
            array.Items.push_back(itemType ? ReadTyped(Resolve(*item), *itemType, depth + 1)
                                           : CallValue(Resolve(*item).Text()));
        return array;
    }

    const xml::Node& m_body;
    bool m_indexed = false;
    std::unordered_map<std::string, const xml::Node*> m_ids;
    std::unordered_set<const xml::Node*> m_reading;
    std::size_t m_valuesRead = 0;
    std::size_t m_maxValues;
};

void ReadEncodedArguments(const xml::Node& body, const xml::Node& call, const TIntfMetaData& metaData,
                          std::size_t maxValues, const TIntfMethEntry& method, TInvContext& context) {
    EncodedReader reader(body, maxValues);
    for (std::size_t i = 0; i < method.Params.size(); ++i) {
        const TIntfParamEntry& param = method.Params[i];
        if (param.Passing == ParameterPassing::Out) continue;
        const std::string name = ExternalParameterName(metaData, method, param);
        for (const auto& child : call.ChildNodes()) {
            if (!child->IsElement() || !base::EqualsIgnoreCase(child->LocalName(), name)) continue;
            try {
                context.Arg(i) = reader.ReadArgument(*child, param.Info);
            } catch (const ESoap12Fault& e) {
                // Whatever else cannot be read in an argument is a bad one.
                if (e.Fault().Code != Soap12FaultCode::Sender || !e.Fault().Subcode.Name.empty()) throw;
                Fail(Soap12FaultCode::Sender, e.Fault().Reason, RpcCode("BadArguments"));
            } catch (const ESOAPDomConvertError& e) {
                // A value that does not fit its parameter's type.
                Fail(Soap12FaultCode::Sender, e.MessageUtf8(), RpcCode("BadArguments"));
            }
            break;
        }
    }
}

// As SOAP 1.1's literal endpoint.
void ReadWrappedArguments(const xml::Node& wrapper, const TIntfMetaData& metaData, const TIntfMethEntry& method,
                          TInvContext& context) {
    for (std::size_t i = 0; i < method.Params.size(); ++i) {
        const TIntfParamEntry& param = method.Params[i];
        if (param.Passing == ParameterPassing::Out) continue;
        context.Arg(i) = ReadLiteralParameter(wrapper, ExternalParameterName(metaData, method, param), param.Info);
    }
}

}  // namespace

std::optional<std::size_t> ReadSoap12Request(std::string_view request, const TIntfMetaData& metaData, bool rpcStyle,
                                             const RequestBudgets& budgets, TInvContext& context) {
    std::unique_ptr<xml::Document> document = ParseRequestEnvelope(request, budgets);
    const xml::Node* envelope = document->DocumentElement();
    if (!envelope) BadRequest();
    if (envelope->LocalName() == "Envelope" && envelope->NamespaceURI() == kSoapEnvelopeNamespace) return std::nullopt;
    if (!IsSoap12Element(*envelope, "Envelope")) {
        TSoap12Fault fault;
        fault.Code = Soap12FaultCode::VersionMismatch;
        fault.Reason = "Requête SOAP incorrecte : enveloppe d'une version de SOAP non prise en charge";
        fault.Upgrade = true;
        throw ESoap12Fault(std::move(fault));
    }
    const xml::Node& body = CheckedBody(*envelope);
    const xml::Node& call = CallElement(body);
    if (rpcStyle) TestEncodingStyle(call);
    const std::size_t index = rpcStyle ? LookupProcedure(metaData, call) : LookupWrapped(metaData, call);
    const TIntfMethEntry& method = metaData.Methods[index];
    context.SetArgCount(method.Params.size());
    if (rpcStyle)
        ReadEncodedArguments(body, call, metaData, budgets.Values, method, context);
    else
        ReadWrappedArguments(call, metaData, method, context);
    return index;
}

}  // namespace soap

#include "xml/TreeBuilder.h"

#include <memory>
#include <utility>

#include "base/Text.h"
#include "xml/XMLNames.h"

namespace xml {

namespace {

// Raises the error of a budget that `count` goes beyond.
template <typename Error>
void CheckBudget(std::size_t count, std::size_t limit, std::string_view message) {
    if (limit != 0 && count > limit)
        throw Error(base::Format(base::Utf8ToCp1252(message), {std::to_string(static_cast<long long>(limit))}));
}

}  // namespace

TreeBuilder::TreeBuilder(Document& document, const ParseOptions& options) : m_document(document), m_options(options) {
    // An envelope declares its handful of namespaces on one element.
    m_declarations.reserve(8);
}

std::string_view TreeBuilder::KeepInput(std::string_view bytes, bool outlivesDocument) {
    m_inputKept = true;
    return outlivesDocument ? bytes : m_document.m_arena.Copy(bytes);
}

std::string_view TreeBuilder::CopyNamespace(std::string_view uri) {
    for (std::string_view kept : m_namespaces)
        if (kept == uri) return kept;
    const std::string_view copy = m_document.m_arena.Copy(uri);
    m_namespaces[m_nextNamespace] = copy;
    m_nextNamespace = (m_nextNamespace + 1) % std::size(m_namespaces);
    return copy;
}

void TreeBuilder::DeclareNamespace(std::string_view prefix, std::string_view uri) {
    CheckBudget<EDOMNamespaceLimitExceeded>(++m_namespaceCount, m_options.MaxNamespaceDeclarations,
                                            "Plus de %d déclarations d'espace de noms");
    m_declarations.push_back({prefix, uri});
}

void TreeBuilder::StartElement(std::string_view namespaceURI, std::string_view localName, std::string_view prefix,
                               std::size_t attributeCount) {
    FlushText();
    CheckBudget<EDOMDepthExceeded>(++m_depth, m_options.MaxDepth,
                                   "Profondeur d'imbrication des éléments supérieure à %d");
    CheckBudget<EDOMElementLimitExceeded>(++m_elementCount, m_options.MaxElements, "Plus de %d éléments");
    CheckBudget<EDOMElementAttributeLimitExceeded>(attributeCount, m_options.MaxAttributesPerElement,
                                                   "Plus de %d attributs sur un même élément");
    m_attributeCount += attributeCount;
    CheckBudget<EDOMAttributeLimitExceeded>(m_attributeCount, m_options.MaxAttributes, "Plus de %d attributs");

    Arena& arena = m_document.m_arena;
    ElementNode* element = m_document.MakeNode(NodeKind::Element, m_current);
    // The declarations first, then the other attributes, in one array of
    // exactly their number (up to the power of two the tree's own building
    // expects).
    const std::size_t total = m_declarations.size() + attributeCount;
    if (total > UINT32_MAX / 2) throw std::bad_alloc();
    const std::uint32_t room = Node::AttributeRoom(static_cast<std::uint32_t>(total));
    element->m_attributes = room == 0 ? nullptr : arena.Array<Attribute>(room);
    std::string_view elementURI = namespaceURI;
    for (const auto& [declared, uri] : m_declarations) {
        Attribute& a = element->m_attributes[element->m_attributeCount++];
        a.NamespaceURI = kXmlnsNamespace;
        a.Prefix = declared.empty() ? std::string_view() : std::string_view("xmlns");
        a.LocalName = declared.empty() ? std::string_view("xmlns") : Keep(declared);
        element->m_attributeNames |= Node::NameBit(a.LocalName);
        a.Value = KeepNamespace(uri);
        // The element's namespace is mostly declared on it: the same text.
        if (a.Value == namespaceURI) elementURI = a.Value;
    }
    m_declarations.clear();
    element->SetText(elementURI.data() == namespaceURI.data() ? KeepNamespace(namespaceURI) : elementURI);
    // The qualified name as one text: as it stands in the input when it is
    // there, else put together.
    if (!prefix.empty() && prefix.data() + prefix.size() + 1 == localName.data() &&
        prefix.data()[prefix.size()] == ':') {
        const std::string_view qualified = Keep({prefix.data(), prefix.size() + 1 + localName.size()});
        element->m_name = qualified.data();
        element->m_nameSize = Node::SizeOf(qualified);
        element->m_prefixSize = Node::SizeOf(prefix);
    } else if (prefix.empty()) {
        const std::string_view name = Keep(localName);
        element->m_name = name.data();
        element->m_nameSize = Node::SizeOf(name);
    } else {
        element->SetName(prefix, localName, arena);
    }
    if (m_current)
        m_current->AppendChild(element);
    else
        m_document.SetRoot(element);
    m_current = element;
}

void TreeBuilder::AddAttribute(std::string_view namespaceURI, std::string_view prefix, std::string_view localName,
                               std::string_view value) {
    Attribute& a = m_current->m_attributes[m_current->m_attributeCount++];
    // Attributes in a namespace are mostly in one declared here or around:
    // the same text rather than a copy.
    a.NamespaceURI = KeepNamespace(namespaceURI);
    a.Prefix = Keep(prefix);
    a.LocalName = Keep(localName);
    m_current->m_attributeNames |= Node::NameBit(a.LocalName);
    a.Value = Keep(value);
}

void TreeBuilder::EndElement() {
    FlushText();
    // Only elements have children.
    m_current = m_current ? static_cast<ElementNode*>(m_current->m_parent) : nullptr;
    --m_depth;
}

void TreeBuilder::AppendText(std::string_view text) {
    // Text outside the document element has no place in the tree.
    if (!m_current || text.empty()) return;
    // A piece of the kept input may wait as it stands; any other may not
    // outlive the event.
    if (m_text.empty() && !m_textBuffered && m_inputKept) {
        m_text = text;
        return;
    }
    if (!m_textBuffered) {
        m_textBuffer.assign(m_text);
        m_textBuffered = true;
    }
    m_textBuffer.append(text);
    m_text = m_textBuffer;
}

void TreeBuilder::AppendLeaf(NodeKind kind, std::string_view target, std::string_view value) {
    // Comments and instructions outside the document element (or in the
    // DTD) have no place in the tree.
    if (!m_current) return;
    FlushText();
    Arena& arena = m_document.m_arena;
    ElementNode* node = m_document.MakeNode(kind, m_current);
    node->SetName({}, target, arena);
    node->SetText(arena.Copy(value));
    m_current->AppendChild(node);
}

void TreeBuilder::FlushText() {
    if (m_text.empty()) return;
    // Text that begins with something else than a blank is never only
    // blanks: the whole of it need not be looked at.
    const char first = m_text.front();
    const bool blank = first == ' ' || first == '\t' || first == '\r' || first == '\n';
    if (m_current && (!blank || !IsXmlWhitespace(m_text))) {
        Node* last = m_current->m_lastChild;
        if (last && last->m_kind == NodeKind::Text) {
            last->SetText(m_document.m_arena.Concatenate(last->Value(), m_text));
        } else {
            Node* text = m_document.MakeTextNode(m_current);
            text->SetText(m_textBuffered ? m_document.m_arena.Copy(m_text) : Keep(m_text));
            m_current->AppendChild(text);
        }
    }
    m_text = {};
    if (m_textBuffered) {
        m_textBuffered = false;
        // A large run gives its memory back; small ones keep the room.
        if (m_textBuffer.capacity() > 4096)
            m_textBuffer = std::string();
        else
            m_textBuffer.clear();
    }
}

}  // namespace xml

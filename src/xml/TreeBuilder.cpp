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

    NodePtr element = m_document.MakeNode(NodeKind::Element, m_current);
    // Strings made from the parts rather than assigned into: cheaper.
    element->m_namespaceURI = std::string(namespaceURI);
    element->m_localName = std::string(localName);
    element->m_prefix = std::string(prefix);
    // The declarations first, then the other attributes, each made in its
    // place: assigning into an empty string costs more than making it.
    std::vector<Attribute>& attributes = element->m_attributes;
    attributes.reserve(m_declarations.size() + attributeCount);
    for (const auto& [declared, uri] : m_declarations)
        attributes.push_back(Attribute{std::string(kXmlnsNamespace), declared.empty() ? "" : "xmlns",
                                       declared.empty() ? "xmlns" : std::string(declared), std::string(uri)});
    m_declarations.clear();
    Node* raw = element.get();
    if (m_current) {
        // An element whose first child is an element mostly has a few (the
        // members of an object): room for them at once, rather than growing
        // one by one. Text alone keeps the room for its one node.
        std::vector<NodePtr>& siblings = m_current->m_children;
        if (siblings.capacity() == 0) siblings.reserve(4);
        siblings.push_back(std::move(element));
    } else
        m_document.m_root = std::move(element);
    m_current = raw;
}

void TreeBuilder::AddAttribute(std::string_view namespaceURI, std::string_view prefix, std::string_view localName,
                               std::string_view value) {
    m_current->m_attributes.push_back(
        Attribute{std::string(namespaceURI), std::string(prefix), std::string(localName), std::string(value)});
}

void TreeBuilder::EndElement() {
    FlushText();
    m_current = m_current ? m_current->m_parent : nullptr;
    --m_depth;
}

void TreeBuilder::AppendText(std::string_view text) {
    // Text outside the document element has no place in the tree.
    if (m_current) m_text.append(text);
}

void TreeBuilder::AppendLeaf(NodeKind kind, std::string_view target, std::string_view value) {
    // Comments and instructions outside the document element (or in the
    // DTD) have no place in the tree.
    if (!m_current) return;
    FlushText();
    NodePtr node = m_document.MakeNode(kind, m_current);
    node->m_localName = std::string(target);
    node->m_value = std::string(value);
    m_current->m_children.push_back(std::move(node));
}

void TreeBuilder::FlushText() {
    if (m_text.empty()) return;
    if (m_current && !IsXmlWhitespace(m_text)) {
        std::vector<NodePtr>& children = m_current->m_children;
        if (!children.empty() && children.back()->m_kind == NodeKind::Text) {
            children.back()->m_value += m_text;
        } else {
            // A long text is handed to its node, not copied.
            NodePtr text = m_document.MakeNode(NodeKind::Text, m_current);
            text->m_value = std::move(m_text);
            children.push_back(std::move(text));
        }
    }
    // A large blank run gives its memory back; small ones keep the room.
    if (m_text.capacity() > 4096)
        m_text = std::string();
    else
        m_text.clear();
}

}  // namespace xml

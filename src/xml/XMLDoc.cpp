#include "xml/XMLDoc.h"

#include <algorithm>
#include <new>
#include <utility>

namespace xml {

namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// ---------------------------------------------------------------------------
// Namespace scope

// The prefix a declaration binds ("" for the default namespace).
std::string_view DeclaredPrefix(const Attribute& a) noexcept {
    return a.Prefix.empty() ? std::string_view{} : std::string_view{a.LocalName};
}

const Attribute* FindDeclarationHere(const Node& element, std::string_view prefix) {
    for (const Attribute& a : element.Attributes())
        if (a.IsNamespaceDeclaration() && DeclaredPrefix(a) == prefix) return &a;
    return nullptr;
}

// The URI that `prefix` ("" = default) is bound to at `element`; false when
// unbound (an undeclared default, xmlns="", counts as unbound).
bool ResolvePrefix(const Node* element, std::string_view prefix, std::string_view& uri) {
    if (prefix == "xml") {
        uri = kXmlNamespace;
        return true;
    }
    for (; element; element = element->Parent()) {
        if (const Attribute* a = FindDeclarationHere(*element, prefix)) {
            uri = a->Value;
            return !a->Value.empty();
        }
    }
    return false;
}

// The innermost declaration bound to `uri` that no inner declaration of the
// same prefix shadows.
bool FindPrefixInScope(const Node* element, std::string_view uri, bool allowDefault, std::string& prefix) {
    if (uri.empty()) return false;
    if (uri == kXmlNamespace) {
        prefix = "xml";
        return true;
    }
    for (const Node* e = element; e; e = e->Parent()) {
        for (const Attribute& a : e->Attributes()) {
            if (!a.IsNamespaceDeclaration() || a.Value != uri) continue;
            std::string_view p = DeclaredPrefix(a);
            if (p.empty() && !allowDefault) continue;
            std::string_view bound;
            if (ResolvePrefix(element, p, bound) && bound == uri) {
                prefix = p;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

std::string Attribute::QualifiedName() const { return Prefix.empty() ? LocalName : Prefix + ":" + LocalName; }

// ---------------------------------------------------------------------------
// Node

Node::~Node() {
    if (m_children.empty()) return;
    // Flatten: every node is destroyed only once its children have been moved
    // out, so no destructor call nests inside another.
    std::vector<NodePtr> pending = std::move(m_children);
    while (!pending.empty()) {
        NodePtr node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->m_children) pending.push_back(std::move(child));
        node->m_children.clear();
    }
}

std::string Node::QualifiedName() const { return m_prefix.empty() ? m_localName : m_prefix + ":" + m_localName; }

const Attribute* Node::FindAttribute(std::string_view namespaceURI, std::string_view localName) const {
    for (const Attribute& a : m_attributes)
        if (a.LocalName == localName && a.NamespaceURI == namespaceURI) return &a;
    return nullptr;
}

std::size_t Node::ChildElementCount() const noexcept {
    std::size_t count = 0;
    for (const auto& child : m_children)
        if (child->IsElement()) ++count;
    return count;
}

Node* Node::FirstChildElement() const noexcept {
    for (const auto& child : m_children)
        if (child->IsElement()) return child.get();
    return nullptr;
}

std::string Node::Text() const {
    std::string text;
    for (const auto& child : m_children)
        if (child->m_kind == NodeKind::Text) text += child->m_value;
    return text;
}

namespace {

// Sets the names of a new element and declares what it needs, by the rules
// of AppendElement.
void NameElement(Node& element, std::string_view namespaceURI, std::string_view localName, std::string_view prefix,
                 std::string& outPrefix, std::string& outNamespace, std::string& outLocal) {
    outLocal = localName;
    outNamespace = namespaceURI;
    if (namespaceURI.empty()) {
        outPrefix.clear();
        std::string_view bound;
        if (element.Parent() && ResolvePrefix(element.Parent(), "", bound)) element.DeclareNamespace("", "");
        return;
    }
    if (!prefix.empty()) {
        outPrefix = prefix;
        std::string_view bound;
        if (!ResolvePrefix(element.Parent(), prefix, bound) || bound != namespaceURI)
            element.DeclareNamespace(prefix, namespaceURI);
        return;
    }
    std::string_view defaultURI;
    if (ResolvePrefix(element.Parent(), "", defaultURI) && defaultURI == namespaceURI) {
        outPrefix.clear();
        return;
    }
    std::string found;
    if (FindPrefixInScope(element.Parent(), namespaceURI, false, found)) {
        outPrefix = std::move(found);
        return;
    }
    outPrefix = element.OwnerDocument().NextGeneratedPrefix(element);
    element.DeclareNamespace(outPrefix, namespaceURI);
}

}  // namespace

Node& Node::AppendElement(std::string_view namespaceURI, std::string_view localName, std::string_view prefix) {
    NodePtr child = m_document.MakeNode(NodeKind::Element, this);
    Node& element = *child;
    m_children.push_back(std::move(child));
    NameElement(element, namespaceURI, localName, prefix, element.m_prefix, element.m_namespaceURI,
                element.m_localName);
    return element;
}

void Node::DeclareNamespace(std::string_view prefix, std::string_view namespaceURI) {
    if (prefix.empty() && m_kind == NodeKind::Element && m_prefix.empty()) m_namespaceURI = namespaceURI;
    if (m_attributes.capacity() == 0) m_attributes.reserve(4);
    for (Attribute& a : m_attributes) {
        if (a.IsNamespaceDeclaration() && DeclaredPrefix(a) == prefix) {
            a.Value = namespaceURI;
            return;
        }
    }
    if (prefix.empty())
        m_attributes.push_back({std::string(kXmlnsNamespace), "", "xmlns", std::string(namespaceURI)});
    else
        m_attributes.push_back({std::string(kXmlnsNamespace), "xmlns", std::string(prefix), std::string(namespaceURI)});
}

void Node::SetAttribute(std::string_view namespaceURI, std::string_view localName, std::string_view value) {
    if (namespaceURI == kXmlnsNamespace) {
        DeclareNamespace(localName == "xmlns" ? std::string_view{} : localName, value);
        return;
    }
    for (Attribute& a : m_attributes) {
        if (a.LocalName == localName && a.NamespaceURI == namespaceURI) {
            a.Value = value;
            return;
        }
    }
    if (m_attributes.capacity() == 0) m_attributes.reserve(4);
    std::string prefix;
    if (!namespaceURI.empty() && !FindPrefixInScope(this, namespaceURI, false, prefix)) {
        prefix = m_document.NextGeneratedPrefix(*this);
        DeclareNamespace(prefix, namespaceURI);
    }
    m_attributes.push_back({std::string(namespaceURI), std::move(prefix), std::string(localName), std::string(value)});
}

Node& Node::AppendText(std::string_view text) {
    if (!m_children.empty() && m_children.back()->m_kind == NodeKind::Text) {
        m_children.back()->m_value += text;
        return *m_children.back();
    }
    NodePtr child = m_document.MakeNode(NodeKind::Text, this);
    child->m_value = text;
    m_children.push_back(std::move(child));
    return *m_children.back();
}

std::string Node::PrefixFor(std::string_view namespaceURI) {
    std::string prefix;
    if (namespaceURI.empty() || FindPrefixInScope(this, namespaceURI, true, prefix)) return prefix;
    prefix = m_document.NextGeneratedPrefix(*this);
    DeclareNamespace(prefix, namespaceURI);
    return prefix;
}

bool Node::LookupPrefix(std::string_view namespaceURI, std::string& prefix) const {
    return FindPrefixInScope(this, namespaceURI, true, prefix);
}

// ---------------------------------------------------------------------------
// Document

Document::Document(std::string generatedPrefixBase) : m_generatedPrefixBase(std::move(generatedPrefixBase)) {}

Document::~Document() = default;

void NodeDeleter::operator()(Node* node) const noexcept { node->~Node(); }

NodePtr Document::MakeNode(NodeKind kind, Node* parent) {
    // A first block small enough for the allocator's per-thread caches (up
    // to about 1 KiB), which a responder then reuses from one request to
    // the next: a larger one goes through the allocator's slow path at
    // every request. A SOAP request's envelope fits in it.
    constexpr std::size_t kFirstBlockNodes = 1000 / sizeof(Node) > 0 ? 1000 / sizeof(Node) : 1;
    constexpr std::size_t kLargestBlockNodes = 4096;
    if (m_blockUsed == m_blockNodes) {
        const std::size_t nodes = m_blockNodes == 0 ? kFirstBlockNodes : std::min(m_blockNodes * 2, kLargestBlockNodes);
        // operator new[] aligns for any fundamental type, a node's included;
        // nodes lie at multiples of their size, which keeps that alignment.
        static_assert(alignof(Node) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        m_nodeBlocks.push_back(std::make_unique_for_overwrite<std::byte[]>(nodes * sizeof(Node)));
        m_blockNodes = nodes;
        m_blockUsed = 0;
    }
    void* room = m_nodeBlocks.back().get() + m_blockUsed * sizeof(Node);
    NodePtr node(new (room) Node(*this, kind, parent));
    ++m_blockUsed;
    return node;
}

Node& Document::CreateDocumentElement(std::string_view namespaceURI, std::string_view localName,
                                      std::string_view prefix) {
    NodePtr root = MakeNode(NodeKind::Element, nullptr);
    Node& element = *root;
    m_root = std::move(root);
    NameElement(element, namespaceURI, localName, prefix, element.m_prefix, element.m_namespaceURI,
                element.m_localName);
    return element;
}

std::string Document::NextGeneratedPrefix(const Node& scope) const {
    for (unsigned n = 1;; ++n) {
        std::string prefix = m_generatedPrefixBase + std::to_string(n);
        std::string_view bound;
        if (!ResolvePrefix(&scope, prefix, bound)) {
            // An undeclaration of a prefix (not XML 1.0, but seen in input)
            // still occupies the name here.
            bool declared = false;
            for (const Node* e = &scope; e && !declared; e = e->Parent())
                declared = FindDeclarationHere(*e, prefix) != nullptr;
            if (!declared) return prefix;
        }
    }
}

}  // namespace xml

#include "xml/XMLDoc.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

namespace xml {

namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// ---------------------------------------------------------------------------
// Namespace scope

// The prefix a declaration binds ("" for the default namespace).
std::string_view DeclaredPrefix(const Attribute& a) noexcept {
    return a.Prefix.empty() ? std::string_view{} : a.LocalName;
}

// Looks at this element alone; callers do the walk through the parents. An empty prefix finds the
// default declaration, because DeclaredPrefix maps that form to an empty string.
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
        // The nearest declaration decides, even with an empty value: if the element has xmlns=""
        // and its parent xmlns="urn:a", the walk stops at the element and answers false instead of
        // reaching urn:a.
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
            // A default declaration cannot serve an attribute, since an unprefixed attribute is in
            // no namespace. NameElement also passes false, having tried the default itself
            // beforehand.
            if (p.empty() && !allowDefault) continue;
            std::string_view bound;
            // Resolving again from the starting element detects shadowing. With p bound to urn:a
            // on the parent and to urn:b here, a search for urn:a meets the parent's p, sees it
            // resolve to urn:b and goes on looking.
            if (ResolvePrefix(element, p, bound) && bound == uri) {
                prefix = p;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

std::string Attribute::QualifiedName() const {
    std::string name;
    AppendQualifiedName(name, Prefix, LocalName);
    return name;
}

// ---------------------------------------------------------------------------
// Node

std::size_t ChildRange::size() const noexcept {
    std::size_t count = 0;
    for (const Node* child = m_first; child; child = child->NextSibling()) ++count;
    return count;
}

Document& Node::OwnerDocument() const noexcept {
    const Node* node = this;
    while (node->m_parent) node = node->m_parent;
    return *node->m_document;
}

void Node::ThrowTooLarge() {
    // A document holds at most what its memory does; a single text of 4 GiB
    // or more is beyond what any document here may hold.
    throw std::bad_alloc();
}

ElementNode& Node::Building() {
    if (ElementNode* e = Full()) return *e;
    throw std::logic_error("a text node holds no children nor attributes");
}

void ElementNode::SetName(std::string_view prefix, std::string_view localName, Arena& arena) {
    if (prefix.empty()) {
        const std::string_view name = arena.Copy(localName);
        m_name = name.data();
        m_nameSize = SizeOf(name);
        m_prefixSize = 0;
        return;
    }
    const std::string_view name = arena.Concatenate(arena.Concatenate(arena.Copy(prefix), ":"), localName);
    m_name = name.data();
    m_nameSize = SizeOf(name);
    m_prefixSize = SizeOf(prefix);
}

Attribute& ElementNode::AddAttribute(Arena& arena, std::string_view localName) {
    if (m_attributeCount == AttributeRoom(m_attributeCount)) {
        if (m_attributeCount > UINT32_MAX / 2) throw std::bad_alloc();
        const std::uint32_t room = m_attributeCount == 0 ? 1 : m_attributeCount * 2;
        Attribute* grown = arena.Array<Attribute>(room);
        std::copy(m_attributes, m_attributes + m_attributeCount, grown);
        m_attributes = grown;
    }
    Attribute& attribute = m_attributes[m_attributeCount++];
    attribute.LocalName = localName;
    m_attributeNames |= NameBit(localName);
    return attribute;
}

const Attribute* Node::SearchAttribute(std::string_view namespaceURI, std::string_view localName) const noexcept {
    // Local names are short: compared where they stand rather than by a call.
    auto sameName = [localName](std::string_view name) {
        if (name.size() != localName.size()) return false;
        for (std::size_t i = 0; i < name.size(); ++i)
            if (name[i] != localName[i]) return false;
        return true;
    };
    for (const Attribute& a : Attributes())
        if (sameName(a.LocalName) && a.NamespaceURI == namespaceURI) return &a;
    return nullptr;
}

std::size_t Node::ChildElementCount() const noexcept {
    std::size_t count = 0;
    for (const Node* child = FirstChild(); child; child = child->m_next)
        if (child->IsElement()) ++count;
    return count;
}

Node* Node::FirstChildElement() const noexcept {
    for (Node* child = FirstChild(); child; child = child->m_next)
        if (child->IsElement()) return child;
    return nullptr;
}

std::string Node::Text() const {
    std::string buffer;
    const std::string_view text = Text(buffer);
    return buffer.empty() ? std::string(text) : std::move(buffer);
}

std::string_view Node::Text(std::string& buffer) const {
    const Node* first = nullptr;
    for (const Node* child = FirstChild(); child; child = child->m_next) {
        if (child->m_kind != NodeKind::Text) continue;
        if (!first) {
            first = child;
            continue;
        }
        // A second text: put them together.
        buffer.assign(first->Value());
        for (const Node* more = child; more; more = more->m_next)
            if (more->m_kind == NodeKind::Text) buffer += more->Value();
        return buffer;
    }
    return first ? first->Value() : std::string_view();
}

namespace {

// The names of a new element and what it needs declared, by the rules of
// AppendElement; declares what it must on `element`.
void NameElement(ElementNode& element, std::string_view namespaceURI, std::string_view prefix, std::string& outPrefix) {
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
    if (FindPrefixInScope(element.Parent(), namespaceURI, false, outPrefix)) return;
    outPrefix = element.OwnerDocument().NextGeneratedPrefix(element);
    element.DeclareNamespace(outPrefix, namespaceURI);
}

}  // namespace

void Document::NameNewElement(ElementNode& element, std::string_view namespaceURI, std::string_view localName,
                              std::string_view prefix) {
    // The namespace first: a declaration made for the element may hold the
    // same text, and an unprefixed element in a default namespace gets it
    // from the declaration.
    element.SetText(m_arena.Copy(namespaceURI));
    std::string chosen;
    NameElement(element, namespaceURI, prefix, chosen);
    element.SetName(chosen, localName, m_arena);
}

Node& Node::AppendElement(std::string_view namespaceURI, std::string_view localName, std::string_view prefix) {
    ElementNode& parent = Building();
    Document& document = OwnerDocument();
    ElementNode* element = document.MakeNode(NodeKind::Element, this);
    parent.AppendChild(element);
    document.NameNewElement(*element, namespaceURI, localName, prefix);
    return *element;
}

void Node::DeclareNamespace(std::string_view prefix, std::string_view namespaceURI) {
    ElementNode& self = Building();
    Arena& arena = OwnerDocument().m_arena;
    const std::string_view uri = arena.Copy(namespaceURI);
    if (prefix.empty() && m_kind == NodeKind::Element && self.m_prefixSize == 0) SetText(uri);
    for (Attribute& a : std::span<Attribute>(self.m_attributes, self.m_attributeCount)) {
        if (a.IsNamespaceDeclaration() && DeclaredPrefix(a) == prefix) {
            a.Value = uri;
            return;
        }
    }
    Attribute& declaration = self.AddAttribute(arena, prefix.empty() ? std::string_view("xmlns") : arena.Copy(prefix));
    declaration.NamespaceURI = kXmlnsNamespace;
    if (!prefix.empty()) declaration.Prefix = "xmlns";
    declaration.Value = uri;
}

void Node::SetAttribute(std::string_view namespaceURI, std::string_view localName, std::string_view value) {
    if (namespaceURI == kXmlnsNamespace) {
        DeclareNamespace(localName == "xmlns" ? std::string_view{} : localName, value);
        return;
    }
    ElementNode& self = Building();
    Document& document = OwnerDocument();
    Arena& arena = document.m_arena;
    for (Attribute& a : std::span<Attribute>(self.m_attributes, self.m_attributeCount)) {
        if (a.LocalName == localName && a.NamespaceURI == namespaceURI) {
            a.Value = arena.Copy(value);
            return;
        }
    }
    std::string prefix;
    if (!namespaceURI.empty() && !FindPrefixInScope(this, namespaceURI, false, prefix)) {
        prefix = document.NextGeneratedPrefix(*this);
        DeclareNamespace(prefix, namespaceURI);
    }
    Attribute& attribute = self.AddAttribute(arena, arena.Copy(localName));
    attribute.NamespaceURI = arena.Copy(namespaceURI);
    attribute.Prefix = arena.Copy(prefix);
    attribute.Value = arena.Copy(value);
}

Node& Node::AppendText(std::string_view text) {
    ElementNode& self = Building();
    Document& document = OwnerDocument();
    if (Node* last = self.m_lastChild; last && last->m_kind == NodeKind::Text) {
        last->SetText(document.m_arena.Concatenate(last->Value(), text));
        return *last;
    }
    Node* child = document.MakeTextNode(this);
    child->SetText(document.m_arena.Copy(text));
    self.AppendChild(child);
    return *child;
}

std::string Node::PrefixFor(std::string_view namespaceURI) {
    std::string prefix;
    if (namespaceURI.empty() || FindPrefixInScope(this, namespaceURI, true, prefix)) return prefix;
    prefix = OwnerDocument().NextGeneratedPrefix(*this);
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

Node& Document::CreateDocumentElement(std::string_view namespaceURI, std::string_view localName,
                                      std::string_view prefix) {
    ElementNode* root = MakeNode(NodeKind::Element, nullptr);
    SetRoot(root);
    NameNewElement(*root, namespaceURI, localName, prefix);
    return *root;
}

// Keeps no counter: the answer depends only on the declarations in scope, so asking twice without
// declaring the first result gives the same prefix twice. If NS1 is declared on an ancestor, the
// answer is NS2, while separate branches may each use NS1.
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

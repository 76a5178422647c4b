// XML documents: a small namespace-aware tree, read by the parser
// (XMLParser.h) and written by the writer (XMLWriter.h). All text in the
// tree is UTF-8. Only this layer knows the parser library.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "xml/Arena.h"
#include "xml/XMLParser.h"
#include "xml/XMLWriter.h"

namespace xml {

inline constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

enum class NodeKind { Element, Text, Comment, ProcessingInstruction };

class Document;

// An attribute or a namespace declaration. A declaration has the namespace
// kXmlnsNamespace and either prefix "xmlns" with the declared prefix as local
// name, or no prefix and local name "xmlns" (the default namespace). The
// texts lie in the document's memory (or are constants): they live as long
// as the document.
struct Attribute {
    std::string_view NamespaceURI;
    std::string_view Prefix;
    std::string_view LocalName;
    std::string_view Value;

    bool IsNamespaceDeclaration() const noexcept { return NamespaceURI == kXmlnsNamespace; }
    std::string QualifiedName() const;
};

class Node;
class ElementNode;

// The children of a node in document order, as `Node*`. Walking them is a
// list's walk: size() counts.
class ChildRange {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Node*;
        using difference_type = std::ptrdiff_t;
        using pointer = Node* const*;
        using reference = Node*;

        Iterator() noexcept = default;
        explicit Iterator(Node* node) noexcept : m_node(node) {}
        Node* operator*() const noexcept { return m_node; }
        inline Iterator& operator++() noexcept;
        Iterator operator++(int) noexcept {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator&) const noexcept = default;

    private:
        Node* m_node = nullptr;
    };

    ChildRange(Node* first, Node* last) noexcept : m_first(first), m_last(last) {}
    Iterator begin() const noexcept { return Iterator(m_first); }
    Iterator end() const noexcept { return Iterator(); }
    bool empty() const noexcept { return m_first == nullptr; }
    std::size_t size() const noexcept;
    Node* front() const noexcept { return m_first; }
    Node* back() const noexcept { return m_last; }

private:
    Node* m_first;
    Node* m_last;
};

// A node lies in its document's memory and ends with it; nodes are never
// destroyed one by one, so a tree of any depth ends without recursion.
// Every text a node answers (names, namespaces, values) lives as long as
// the document. A text node keeps only its place and its text: most nodes
// of a request are the texts of its values, and they cost the least memory
// that way; every other node is an ElementNode.
class Node {
public:
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    NodeKind Kind() const noexcept { return m_kind; }
    bool IsElement() const noexcept { return m_kind == NodeKind::Element; }
    Node* Parent() const noexcept { return m_parent; }
    // Found from the document element, so as deep as the node lies.
    Document& OwnerDocument() const noexcept;

    // Element: names as parsed or created. A processing instruction keeps
    // its target in LocalName. A text node has none.
    std::string_view NamespaceURI() const noexcept {
        return m_kind == NodeKind::Element ? std::string_view(m_text, m_textSize) : std::string_view();
    }
    inline std::string_view LocalName() const noexcept;
    inline std::string_view Prefix() const noexcept;
    // prefix:local, or local.
    inline std::string_view QualifiedName() const noexcept;

    // Text and comment content; processing-instruction data.
    std::string_view Value() const noexcept {
        return m_kind == NodeKind::Element ? std::string_view() : std::string_view(m_text, m_textSize);
    }

    // Attributes in document order, namespace declarations included.
    inline std::span<const Attribute> Attributes() const noexcept;
    // The attribute with that namespace and local name ("" = no namespace).
    // Asking for one the element does not have mostly costs no search.
    const Attribute* FindAttribute(std::string_view namespaceURI, std::string_view localName) const noexcept {
        if (!MayHaveAttribute(localName)) return nullptr;
        return SearchAttribute(namespaceURI, localName);
    }
    // False when no attribute of the element has that local name; true
    // when one may have it.
    inline bool MayHaveAttribute(std::string_view localName) const noexcept;
    inline ChildRange ChildNodes() const noexcept;
    inline Node* FirstChild() const noexcept;
    Node* NextSibling() const noexcept { return m_parent ? m_next : nullptr; }
    std::size_t ChildElementCount() const noexcept;
    Node* FirstChildElement() const noexcept;
    // Concatenated text of the direct text children.
    std::string Text() const;
    // The same text without a copy when there is at most one text child
    // (nearly always); otherwise it is put together in `buffer`, which the
    // answer then points into.
    std::string_view Text(std::string& buffer) const;

    // Building, on any node but text (which holds no children and no
    // attributes: std::logic_error). Element children:
    // - a non-empty `prefix` is used as given, and declared on the new
    //   element unless already bound to `namespaceURI` in scope;
    // - an empty `prefix` with an empty `namespaceURI` gives an unprefixed
    //   element in no namespace (declaring xmlns="" on it when a default
    //   namespace is in scope); a prefix without a namespace is ignored;
    // - an empty `prefix` otherwise picks, in order: no prefix when the
    //   namespace is the default one in scope; a prefix bound to it in
    //   scope; a generated prefix declared on the new element.
    // Every text given is copied into the document.
    Node& AppendElement(std::string_view namespaceURI, std::string_view localName, std::string_view prefix = {});
    // Declares `prefix` ("" = default namespace) on this element, appended
    // after the attributes it already has (a second declaration of the same
    // prefix here replaces the URI of the first). A default declaration on an
    // unprefixed element also puts that element in the namespace, as it will
    // be once written: CreateDocumentElement("", name) followed by
    // DeclareNamespace("", uri) gives an unprefixed root in `uri`.
    void DeclareNamespace(std::string_view prefix, std::string_view namespaceURI);
    // Appends an attribute (or replaces the value of an existing one with the
    // same namespace and local name, keeping its place). An
    // attribute in a namespace takes a prefix bound to it in scope (never the
    // default namespace), else a generated one declared on this element just
    // before the attribute.
    void SetAttribute(std::string_view namespaceURI, std::string_view localName, std::string_view value);
    // Appends to the last child when that is text, else adds a text node;
    // answers the text node.
    Node& AppendText(std::string_view text);
    // The prefix bound to `namespaceURI` at this element (a default
    // declaration answers ""), generating and declaring one here when none
    // is bound.
    std::string PrefixFor(std::string_view namespaceURI);
    // The prefix bound to `namespaceURI` by the innermost declaration in
    // scope that is not shadowed ("" for a default declaration), or false
    // when none. "xml" is always bound to its namespace.
    bool LookupPrefix(std::string_view namespaceURI, std::string& prefix) const;

private:
    friend class Document;
    friend class ElementNode;
    friend class TreeBuilder;
    friend class ChildRange::Iterator;
    Node(NodeKind kind, Node* parent) noexcept : m_kind(kind), m_parent(parent) {}

    // The rest of any node but text; null for text.
    inline const ElementNode* Full() const noexcept;
    inline ElementNode* Full() noexcept;
    // The same for building, where a text node has no place.
    ElementNode& Building();

    // The texts of a node, each as long as a document may make them. Asked
    // for every name and text parsed: the check in line, its failure not.
    static std::uint32_t SizeOf(std::string_view text) {
        if (text.size() > UINT32_MAX) ThrowTooLarge();
        return static_cast<std::uint32_t>(text.size());
    }
    [[noreturn]] static void ThrowTooLarge();
    void SetText(std::string_view text) {
        m_text = text.data();
        m_textSize = SizeOf(text);
    }
    const Attribute* SearchAttribute(std::string_view namespaceURI, std::string_view localName) const noexcept;
    // One of 32 bits for a local name: an element's attributes set theirs
    // in m_attributeNames, so that a lookup of a name none of them has
    // stops at once. The names a SOAP reader asks of every value (type, nil,
    // href, id, position) fall on distinct bits.
    static std::uint32_t NameBit(std::string_view name) noexcept {
        return name.empty() ? 1u : 1u << ((name.size() * 3 + static_cast<unsigned char>(name.front())) & 31);
    }
    // The room of m_attributes for `count` attributes: the power of two
    // that holds them, so that it need not be kept.
    static std::uint32_t AttributeRoom(std::uint32_t count) noexcept { return count == 0 ? 0 : std::bit_ceil(count); }

    NodeKind m_kind;
    std::uint32_t m_textSize = 0;
    Node* m_parent;
    // The next sibling; the document element (which has none) points to
    // its document instead.
    union {
        Node* m_next = nullptr;
        Document* m_document;
    };
    // An element's namespace URI; any other node's value.
    const char* m_text = "";
};

// Elements, comments and processing instructions: a node with a name,
// attributes and children (a comment's name and an instruction's children
// and attributes stay empty). Made and read only by the tree itself.
class ElementNode final : public Node {
private:
    friend class Node;
    friend class Document;
    friend class TreeBuilder;
    ElementNode(NodeKind kind, Node* parent) noexcept : Node(kind, parent) {}

    void SetName(std::string_view prefix, std::string_view localName, Arena& arena);
    void AppendChild(Node* child) noexcept {
        if (m_lastChild)
            m_lastChild->m_next = child;
        else
            m_firstChild = child;
        m_lastChild = child;
    }
    // Room for one more attribute, at the end, with that local name.
    Attribute& AddAttribute(Arena& arena, std::string_view localName);

    std::uint32_t m_attributeNames = 0;
    std::uint32_t m_nameSize = 0, m_prefixSize = 0, m_attributeCount = 0;
    Node* m_firstChild = nullptr;
    Node* m_lastChild = nullptr;
    // "prefix:local" (or "local"), its prefix the first m_prefixSize bytes.
    const char* m_name = "";
    Attribute* m_attributes = nullptr;
};

const ElementNode* Node::Full() const noexcept {
    return m_kind == NodeKind::Text ? nullptr : static_cast<const ElementNode*>(this);
}
ElementNode* Node::Full() noexcept { return m_kind == NodeKind::Text ? nullptr : static_cast<ElementNode*>(this); }
std::string_view Node::LocalName() const noexcept {
    const ElementNode* e = Full();
    if (!e) return {};
    return e->m_prefixSize == 0
               ? std::string_view(e->m_name, e->m_nameSize)
               : std::string_view(e->m_name + e->m_prefixSize + 1, e->m_nameSize - e->m_prefixSize - 1);
}
std::string_view Node::Prefix() const noexcept {
    const ElementNode* e = Full();
    return e ? std::string_view(e->m_name, e->m_prefixSize) : std::string_view();
}
std::string_view Node::QualifiedName() const noexcept {
    const ElementNode* e = Full();
    return e ? std::string_view(e->m_name, e->m_nameSize) : std::string_view();
}
std::span<const Attribute> Node::Attributes() const noexcept {
    const ElementNode* e = Full();
    return e ? std::span<const Attribute>(e->m_attributes, e->m_attributeCount) : std::span<const Attribute>();
}
bool Node::MayHaveAttribute(std::string_view localName) const noexcept {
    const ElementNode* e = Full();
    return e && (e->m_attributeNames & NameBit(localName)) != 0;
}
ChildRange Node::ChildNodes() const noexcept {
    const ElementNode* e = Full();
    return e ? ChildRange(e->m_firstChild, e->m_lastChild) : ChildRange(nullptr, nullptr);
}
Node* Node::FirstChild() const noexcept {
    const ElementNode* e = Full();
    return e ? e->m_firstChild : nullptr;
}

ChildRange::Iterator& ChildRange::Iterator::operator++() noexcept {
    m_node = m_node->m_next;
    return *this;
}

class Document {
public:
    // Prefixes the writer invents are `generatedPrefixBase` followed by 1, 2,
    // ... (the lowest not bound in scope where it is needed).
    explicit Document(std::string generatedPrefixBase = "NS");
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Parses bytes whose encoding comes from a byte-order mark or the XML
    // declaration (UTF-8 otherwise; UTF-16, ISO-8859-1, US-ASCII and
    // windows-1252 are understood). Never loads external entities or DTDs,
    // nor touches the file system or the network; internal entities expand
    // within the parser's amplification limit. Whitespace-only text is
    // dropped, CDATA sections become text and adjacent text merges into one
    // node; comments and processing instructions inside the document element
    // are kept, those outside it are dropped. Neither parsing nor destroying
    // the tree recurses per level. Throws EDOMParseError for text that is
    // not well-formed; EDOMDoctypeForbidden, EDOMDepthExceeded and the
    // budget failures (EDOMElementLimitExceeded, EDOMAttributeLimitExceeded,
    // EDOMElementAttributeLimitExceeded, EDOMNamespaceLimitExceeded,
    // EDOMMarkupLimitExceeded) only as the options ask (xml/XMLParser.h);
    // std::bad_alloc when memory runs out. The tree's texts lie in the
    // document's memory, or, with ParseOptions::InputOutlivesDocument, in
    // `bytes` where the parser changed nothing.
    static std::unique_ptr<Document> Parse(std::string_view bytes, const ParseOptions& options = {});

    Node* DocumentElement() const noexcept { return m_root; }
    // Creates the document element (replacing any), prefix rules as AppendElement.
    Node& CreateDocumentElement(std::string_view namespaceURI, std::string_view localName,
                                std::string_view prefix = {});

    // `<?xml version="1.0"[ encoding="..."]?>`, "\n", the tree. The compact
    // form adds no other whitespace and ends with the root's end tag; the
    // indented form ends every line, the last included, with "\n". Values
    // are double-quoted; & < > are escaped everywhere, and in attribute
    // values also " and TAB CR LF as character references (CR also in
    // text, so that it survives a re-parse); characters XML 1.0 does not
    // allow, and bytes that are not UTF-8, become "?". Comments and
    // processing instructions are written as they stand. An element or
    // attribute name (prefix and local name) or an instruction target that
    // is not an XML name raises EDOMInvalidName, so nothing malformed goes out.
    std::string Write(const WriteOptions& options = {}) const;

    // Base + N for the lowest N >= 1 whose prefix is not bound in scope at
    // `scope`; declares nothing.
    std::string NextGeneratedPrefix(const Node& scope) const;

private:
    friend class Node;
    friend class TreeBuilder;
    // A new node in the document's memory, not yet linked to its parent:
    // a text node takes only the room of its kind.
    ElementNode* MakeNode(NodeKind kind, Node* parent) {
        return ::new (m_arena.Allocate(sizeof(ElementNode), alignof(ElementNode))) ElementNode(kind, parent);
    }
    Node* MakeTextNode(Node* parent) {
        return ::new (m_arena.Allocate(sizeof(Node), alignof(Node))) Node(NodeKind::Text, parent);
    }
    // Copies the names into the document and declares what they need, by
    // the rules of AppendElement.
    void NameNewElement(ElementNode& element, std::string_view namespaceURI, std::string_view localName,
                        std::string_view prefix);
    // Makes `root` the document element.
    void SetRoot(Node* root) noexcept {
        root->m_document = this;
        m_root = root;
    }

    std::string m_generatedPrefixBase;
    Arena m_arena;
    Node* m_root = nullptr;
};

}  // namespace xml

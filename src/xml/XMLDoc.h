// XML documents: a small namespace-aware tree, read by the parser
// (XMLParser.h) and written by the writer (XMLWriter.h). All text in the
// tree is UTF-8. Only this layer knows the parser library.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xml/XMLParser.h"
#include "xml/XMLWriter.h"

namespace xml {

inline constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

enum class NodeKind { Element, Text, Comment, ProcessingInstruction };

// An attribute or a namespace declaration. A declaration has the namespace
// kXmlnsNamespace and either prefix "xmlns" with the declared prefix as local
// name, or no prefix and local name "xmlns" (the default namespace).
struct Attribute {
    std::string NamespaceURI;
    std::string Prefix;
    std::string LocalName;
    std::string Value;

    bool IsNamespaceDeclaration() const noexcept { return NamespaceURI == kXmlnsNamespace; }
    std::string QualifiedName() const;
};

class Document;
class Node;

// Ends a node where it stands: a node's memory is its document's, given
// back all at once when the document ends.
struct NodeDeleter {
    void operator()(Node* node) const noexcept;
};
// A node as its parent (or its document) owns it.
using NodePtr = std::unique_ptr<Node, NodeDeleter>;

class Node {
public:
    // Destroys the subtree without recursing, so that a deep tree cannot
    // overflow the stack.
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    NodeKind Kind() const noexcept { return m_kind; }
    bool IsElement() const noexcept { return m_kind == NodeKind::Element; }
    Node* Parent() const noexcept { return m_parent; }
    Document& OwnerDocument() const noexcept { return m_document; }

    // Element: names as parsed or created. A processing instruction keeps
    // its target in LocalName.
    const std::string& NamespaceURI() const noexcept { return m_namespaceURI; }
    const std::string& LocalName() const noexcept { return m_localName; }
    const std::string& Prefix() const noexcept { return m_prefix; }
    std::string QualifiedName() const;

    // Text and comment content; processing-instruction data.
    const std::string& Value() const noexcept { return m_value; }

    // Attributes in document order, namespace declarations included.
    const std::vector<Attribute>& Attributes() const noexcept { return m_attributes; }
    // The attribute with that namespace and local name ("" = no namespace).
    const Attribute* FindAttribute(std::string_view namespaceURI, std::string_view localName) const;
    const std::vector<NodePtr>& ChildNodes() const noexcept { return m_children; }
    std::size_t ChildElementCount() const noexcept;
    Node* FirstChildElement() const noexcept;
    // Concatenated text of the direct text children.
    std::string Text() const;

    // Building. Element children:
    // - a non-empty `prefix` is used as given, and declared on the new
    //   element unless already bound to `namespaceURI` in scope;
    // - an empty `prefix` with an empty `namespaceURI` gives an unprefixed
    //   element in no namespace (declaring xmlns="" on it when a default
    //   namespace is in scope); a prefix without a namespace is ignored;
    // - an empty `prefix` otherwise picks, in order: no prefix when the
    //   namespace is the default one in scope; a prefix bound to it in
    //   scope; a generated prefix declared on the new element.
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
    friend class TreeBuilder;
    Node(Document& document, NodeKind kind, Node* parent) : m_document(document), m_kind(kind), m_parent(parent) {}

    Document& m_document;
    NodeKind m_kind;
    Node* m_parent;
    std::string m_namespaceURI, m_localName, m_prefix, m_value;
    std::vector<Attribute> m_attributes;
    std::vector<NodePtr> m_children;
};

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
    // std::bad_alloc when memory runs out.
    static std::unique_ptr<Document> Parse(std::string_view bytes, const ParseOptions& options = {});

    Node* DocumentElement() const noexcept { return m_root.get(); }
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
    // A new node in the document's own memory. Nodes are taken from blocks
    // that double in size up to a bound: a parsed request of thousands of
    // values needs a few allocations for its nodes, not one each.
    NodePtr MakeNode(NodeKind kind, Node* parent);

    std::string m_generatedPrefixBase;
    // Declared before the tree, so that every node has ended before the
    // memory it lies in goes.
    std::vector<std::unique_ptr<std::byte[]>> m_nodeBlocks;
    std::size_t m_blockNodes = 0;  // room of the last block, in nodes
    std::size_t m_blockUsed = 0;   // nodes taken from it
    NodePtr m_root;
};

}  // namespace xml

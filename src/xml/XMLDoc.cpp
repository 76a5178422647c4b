#include "xml/XMLDoc.h"

#include <expat.h>

#include <cstring>
#include <exception>
#include <utility>

namespace xml {

namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
// Separates URI, local name and prefix in the names the parser reports. It
// cannot occur in a name, and XML 1.0 forbids it even as a character
// reference, so it cannot occur in a namespace URI either.
constexpr char kNameSeparator = '\x01';

// ---------------------------------------------------------------------------
// UTF-8 helpers

using base::AppendUtf8;
using base::DecodeUtf8;

bool IsXmlChar(char32_t c) noexcept {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsXmlWhitespace(std::string_view text) noexcept {
    for (char ch : text)
        if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') return false;
    return true;
}

bool IsNameStartChar(char32_t c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) noexcept {
    return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// A name without colon, as namespaces allow for prefixes and local names.
bool IsNCName(std::string_view name) noexcept {
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size();) {
        char32_t c = 0;
        std::size_t length = DecodeUtf8(name, i, c);
        if (length == 0 || !(i == 0 ? IsNameStartChar(c) : IsNameChar(c))) return false;
        i += length;
    }
    return true;
}

// Prefix and local name, as the writer puts them together.
void CheckName(std::string_view prefix, std::string_view localName) {
    if ((prefix.empty() || IsNCName(prefix)) && IsNCName(localName)) return;
    std::string name(prefix);
    if (!prefix.empty()) name += ':';
    name += localName;
    throw EDOMInvalidName(base::Format(base::Utf8ToCp1252("Nom XML incorrect : %s"), {base::Utf8ToCp1252(name)}));
}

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

// ---------------------------------------------------------------------------
// Writer

void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Copy the longest run that needs no attention in one go.
        std::size_t run = i;
        while (run < text.size()) {
            unsigned char b = static_cast<unsigned char>(text[run]);
            if (b < 0x20 || b >= 0x80 || b == '&' || b == '<' || b == '>' || b == '"') break;
            ++run;
        }
        out.append(text.data() + i, run - i);
        i = run;
        if (i >= text.size()) break;
        unsigned char b = static_cast<unsigned char>(text[i]);
        switch (b) {
        case '&': out += "&amp;"; ++i; continue;
        case '<': out += "&lt;"; ++i; continue;
        case '>': out += "&gt;"; ++i; continue;
        case '"': out += attribute ? "&quot;" : "\""; ++i; continue;
        case '\r': out += "&#13;"; ++i; continue;
        case '\t': out += attribute ? "&#9;" : "\t"; ++i; continue;
        case '\n': out += attribute ? "&#10;" : "\n"; ++i; continue;
        default: break;
        }
        char32_t c = 0;
        std::size_t length = DecodeUtf8(text, i, c);
        if (length == 0) {
            out += '?';
            ++i;
        } else {
            if (IsXmlChar(c))
                out.append(text.data() + i, length);
            else
                out += '?';
            i += length;
        }
    }
}

void AppendStartTag(std::string& out, const Node& element) {
    CheckName(element.Prefix(), element.LocalName());
    out += '<';
    if (!element.Prefix().empty()) {
        out += element.Prefix();
        out += ':';
    }
    out += element.LocalName();
    for (const Attribute& a : element.Attributes()) {
        CheckName(a.Prefix, a.LocalName);
        out += ' ';
        if (!a.Prefix.empty()) {
            out += a.Prefix;
            out += ':';
        }
        out += a.LocalName;
        out += "=\"";
        AppendEscaped(out, a.Value, true);
        out += '"';
    }
}

void AppendEndTag(std::string& out, const Node& element) {
    out += "</";
    if (!element.Prefix().empty()) {
        out += element.Prefix();
        out += ':';
    }
    out += element.LocalName();
    out += '>';
}

void AppendLeaf(std::string& out, const Node& node) {
    switch (node.Kind()) {
    case NodeKind::Text:
        AppendEscaped(out, node.Value(), false);
        break;
    case NodeKind::Comment:
        out += "<!--";
        out += node.Value();
        out += "-->";
        break;
    case NodeKind::ProcessingInstruction:
        CheckName({}, node.LocalName());
        out += "<?";
        out += node.LocalName();
        if (!node.Value().empty()) {
            out += ' ';
            out += node.Value();
        }
        out += "?>";
        break;
    case NodeKind::Element:
        break;
    }
}

bool HasTextChild(const Node& element) {
    for (const auto& child : element.ChildNodes())
        if (child->Kind() == NodeKind::Text) return true;
    return false;
}

void AppendIndent(std::string& out, std::size_t level) { out.append(level * 2, ' '); }

// Writes the tree without recursion: a document may be as deep as its input.
void WriteTree(std::string& out, const Node& root, bool indent) {
    struct Frame {
        const Node* element;
        std::size_t next;
        bool inline_;  // children written without added whitespace
    };
    std::vector<Frame> stack;
    auto open = [&](const Node& element, bool parentInline) {
        std::size_t level = stack.size();
        if (indent && !parentInline) AppendIndent(out, level);
        AppendStartTag(out, element);
        if (element.ChildNodes().empty()) {
            out += "/>";
            if (indent && !parentInline) out += '\n';
            return;
        }
        out += '>';
        bool inline_ = !indent || parentInline || HasTextChild(element);
        if (!inline_) out += '\n';
        stack.push_back({&element, 0, inline_});
    };
    open(root, false);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const auto& children = frame.element->ChildNodes();
        if (frame.next < children.size()) {
            const Node& child = *children[frame.next++];
            bool inline_ = frame.inline_;
            if (child.IsElement()) {
                open(child, inline_);  // may invalidate `frame`
            } else {
                if (!inline_) AppendIndent(out, stack.size());
                AppendLeaf(out, child);
                if (!inline_) out += '\n';
            }
            continue;
        }
        const Node* element = frame.element;
        bool inline_ = frame.inline_;
        stack.pop_back();
        bool parentInline = !indent || (!stack.empty() && stack.back().inline_);
        if (!inline_) AppendIndent(out, stack.size());
        AppendEndTag(out, *element);
        if (indent && !parentInline) out += '\n';
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Exceptions and attributes

EDOMParseError::EDOMParseError(std::string reason, long long line, std::string sourceText)
    : base::Exception(base::Format("%s%s%s: %d%s%s", {reason, "\r\n", "Ligne", std::to_string(line), "\r\n", sourceText})),
      m_reason(std::move(reason)),
      m_line(line),
      m_sourceText(std::move(sourceText)) {}

std::string Attribute::QualifiedName() const {
    return Prefix.empty() ? LocalName : Prefix + ":" + LocalName;
}

// ---------------------------------------------------------------------------
// Node

Node::~Node() {
    if (m_children.empty()) return;
    // Flatten: every node is destroyed only once its children have been moved
    // out, so no destructor call nests inside another.
    std::vector<std::unique_ptr<Node>> pending = std::move(m_children);
    while (!pending.empty()) {
        std::unique_ptr<Node> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->m_children) pending.push_back(std::move(child));
        node->m_children.clear();
    }
}

std::string Node::QualifiedName() const {
    return m_prefix.empty() ? m_localName : m_prefix + ":" + m_localName;
}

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
    std::unique_ptr<Node> child(new Node(m_document, NodeKind::Element, this));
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
    std::unique_ptr<Node> child(new Node(m_document, NodeKind::Text, this));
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
// Parser

namespace {

// Windows-1252 is not among the parser's built-in encodings; SOAP clients on
// that platform do declare it.
int XMLCALL UnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    if (!base::EqualsIgnoreCase(name, "windows-1252") && !base::EqualsIgnoreCase(name, "cp1252")) return XML_STATUS_ERROR;
    for (int b = 0; b < 256; ++b) {
        if (b < 0x80 || b >= 0xA0) {
            info->map[b] = b;
            continue;
        }
        std::string utf8 = base::Cp1252ToUtf8(std::string(1, static_cast<char>(b)));
        char32_t c = b;
        DecodeUtf8(utf8, 0, c);
        info->map[b] = static_cast<int>(c);
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

struct ParserDeleter {
    void operator()(XML_Parser parser) const noexcept { XML_ParserFree(parser); }
};

}  // namespace

// Receives the parser's events and grows the tree. Handlers never let an
// exception pass into the parser: they keep it, stop the parser, and Parse
// rethrows it once the parser has returned.
class TreeBuilder {
public:
    TreeBuilder(Document& document, const ParseOptions& options, XML_Parser parser)
        : m_document(document), m_options(options), m_parser(parser) {}

    void Run(std::string_view bytes);

private:
    template <typename F>
    void Guard(F&& f) {
        if (m_error) return;
        try {
            f();
        } catch (...) {
            Fail(std::current_exception());
        }
    }
    void Fail(std::exception_ptr error) {
        if (!m_error) m_error = std::move(error);
        XML_StopParser(m_parser, XML_FALSE);
    }

    static TreeBuilder& Self(void* data) { return *static_cast<TreeBuilder*>(data); }

    static void XMLCALL OnStartElement(void* data, const XML_Char* name, const XML_Char** atts) {
        TreeBuilder& b = Self(data);
        b.Guard([&] { b.StartElement(name, atts); });
    }
    static void XMLCALL OnEndElement(void* data, const XML_Char*) {
        TreeBuilder& b = Self(data);
        b.Guard([&] {
            b.FlushText();
            b.m_current = b.m_current ? b.m_current->m_parent : nullptr;
            --b.m_depth;
        });
    }
    static void XMLCALL OnCharacterData(void* data, const XML_Char* s, int len) {
        TreeBuilder& b = Self(data);
        b.Guard([&] {
            if (b.m_current) b.m_text.append(s, static_cast<std::size_t>(len));
        });
    }
    static void XMLCALL OnComment(void* data, const XML_Char* s) {
        TreeBuilder& b = Self(data);
        b.Guard([&] { b.AppendLeaf(NodeKind::Comment, {}, s); });
    }
    static void XMLCALL OnProcessingInstruction(void* data, const XML_Char* target, const XML_Char* s) {
        TreeBuilder& b = Self(data);
        b.Guard([&] { b.AppendLeaf(NodeKind::ProcessingInstruction, target, s); });
    }
    static void XMLCALL OnStartNamespace(void* data, const XML_Char* prefix, const XML_Char* uri) {
        TreeBuilder& b = Self(data);
        b.Guard([&] {
            ++b.m_namespaceCount;
            if (b.m_options.MaxNamespaceDeclarations != 0 && b.m_namespaceCount > b.m_options.MaxNamespaceDeclarations)
                throw EDOMNamespaceLimitExceeded(
                    base::Format(base::Utf8ToCp1252("Plus de %d déclarations d'espace de noms"),
                                {std::to_string(static_cast<long long>(b.m_options.MaxNamespaceDeclarations))}));
            if (prefix)
                b.m_declarations.push_back({std::string(kXmlnsNamespace), "xmlns", prefix, uri ? uri : ""});
            else
                b.m_declarations.push_back({std::string(kXmlnsNamespace), "", "xmlns", uri ? uri : ""});
        });
    }
    static void XMLCALL OnStartDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        TreeBuilder& b = Self(data);
        b.Guard([&] {
            if (b.m_options.ForbidDoctype)
                throw EDOMDoctypeForbidden(
                    base::Utf8ToCp1252("Les déclarations de type de document (DOCTYPE) ne sont pas autorisées"));
        });
    }
    static void XMLCALL OnXmlDecl(void* data, const XML_Char*, const XML_Char* encoding, int) {
        TreeBuilder& b = Self(data);
        b.Guard([&] {
            if (encoding) b.m_declaredEncoding = encoding;
        });
    }

    // Splits "uri\1local\1prefix" (or "uri\1local", or "local").
    static void SplitName(const char* name, std::string& uri, std::string& local, std::string& prefix) {
        const char* first = std::strchr(name, kNameSeparator);
        if (!first) {
            uri.clear();
            local = name;
            prefix.clear();
            return;
        }
        uri.assign(name, first);
        const char* second = std::strchr(first + 1, kNameSeparator);
        if (!second) {
            local = first + 1;
            prefix.clear();
        } else {
            local.assign(first + 1, second);
            prefix = second + 1;
        }
    }

    void StartElement(const char* name, const char** atts) {
        FlushText();
        ++m_depth;
        if (m_options.MaxDepth != 0 && m_depth > m_options.MaxDepth)
            throw EDOMDepthExceeded(base::Format(base::Utf8ToCp1252("Profondeur d'imbrication des éléments supérieure à %d"),
                                                {std::to_string(static_cast<long long>(m_options.MaxDepth))}));
        ++m_elementCount;
        if (m_options.MaxElements != 0 && m_elementCount > m_options.MaxElements)
            throw EDOMElementLimitExceeded(base::Format(base::Utf8ToCp1252("Plus de %d éléments"),
                                                       {std::to_string(static_cast<long long>(m_options.MaxElements))}));
        std::size_t count = 0;
        while (atts[count]) count += 2;
        if (m_options.MaxAttributesPerElement != 0 && count / 2 > m_options.MaxAttributesPerElement)
            throw EDOMElementAttributeLimitExceeded(
                base::Format(base::Utf8ToCp1252("Plus de %d attributs sur un même élément"),
                            {std::to_string(static_cast<long long>(m_options.MaxAttributesPerElement))}));
        m_attributeCount += count / 2;
        if (m_options.MaxAttributes != 0 && m_attributeCount > m_options.MaxAttributes)
            throw EDOMAttributeLimitExceeded(base::Format(
                base::Utf8ToCp1252("Plus de %d attributs"), {std::to_string(static_cast<long long>(m_options.MaxAttributes))}));
        std::unique_ptr<Node> element(new Node(m_document, NodeKind::Element, m_current));
        SplitName(name, element->m_namespaceURI, element->m_localName, element->m_prefix);
        element->m_attributes.reserve(m_declarations.size() + count / 2);
        for (Attribute& d : m_declarations) element->m_attributes.push_back(std::move(d));
        m_declarations.clear();
        for (std::size_t i = 0; i < count; i += 2) {
            Attribute a;
            SplitName(atts[i], a.NamespaceURI, a.LocalName, a.Prefix);
            a.Value = atts[i + 1];
            element->m_attributes.push_back(std::move(a));
        }
        Node* raw = element.get();
        if (m_current)
            m_current->m_children.push_back(std::move(element));
        else
            m_document.m_root = std::move(element);
        m_current = raw;
    }

    void AppendLeaf(NodeKind kind, const char* target, const char* value) {
        // Comments and instructions outside the document element (or in the
        // DTD) have no place in the tree.
        if (!m_current) return;
        FlushText();
        std::unique_ptr<Node> node(new Node(m_document, kind, m_current));
        if (target) node->m_localName = target;
        node->m_value = value;
        m_current->m_children.push_back(std::move(node));
    }

    void FlushText() {
        if (m_text.empty()) return;
        if (m_current && !IsXmlWhitespace(m_text)) {
            std::vector<std::unique_ptr<Node>>& children = m_current->m_children;
            if (!children.empty() && children.back()->m_kind == NodeKind::Text) {
                children.back()->m_value += m_text;
            } else {
                // A long text is handed to its node, not copied.
                std::unique_ptr<Node> text(new Node(m_document, NodeKind::Text, m_current));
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

    [[noreturn]] void ThrowParseError(std::string_view bytes);
    std::string SourceLine(std::string_view bytes, std::size_t offset) const;

    Document& m_document;
    const ParseOptions& m_options;
    XML_Parser m_parser;
    Node* m_current = nullptr;
    std::size_t m_depth = 0;
    std::size_t m_elementCount = 0, m_attributeCount = 0, m_namespaceCount = 0;
    std::string m_text;
    std::vector<Attribute> m_declarations;
    std::string m_declaredEncoding;
    std::exception_ptr m_error;
};

void TreeBuilder::Run(std::string_view bytes) {
    XML_SetUserData(m_parser, this);
    XML_SetReturnNSTriplet(m_parser, XML_TRUE);
    // Parameter entities, and with them external DTD subsets, are never read;
    // no external entity handler is set, so no external entity is loaded.
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetElementHandler(m_parser, OnStartElement, OnEndElement);
    XML_SetCharacterDataHandler(m_parser, OnCharacterData);
    XML_SetCommentHandler(m_parser, OnComment);
    XML_SetProcessingInstructionHandler(m_parser, OnProcessingInstruction);
    XML_SetStartNamespaceDeclHandler(m_parser, OnStartNamespace);
    XML_SetStartDoctypeDeclHandler(m_parser, OnStartDoctype);
    XML_SetXmlDeclHandler(m_parser, OnXmlDecl);
    XML_SetUnknownEncodingHandler(m_parser, UnknownEncoding, nullptr);

    // Fed in slices that fit the parser's int length. With a markup bound,
    // slices are small enough that the parser never holds much more than
    // the bound in an unfinished piece of markup: between slices, what it
    // has taken but not yet reported is that piece.
    const std::size_t slice = m_options.MaxMarkupBytes != 0 ? std::size_t{16} << 10 : std::size_t{1} << 30;
    std::size_t offset = 0;
    XML_Status status = XML_STATUS_OK;
    const bool bounded = m_options.MaxMarkupBytes != 0;
    do {
        std::size_t length = bytes.size() - offset < slice ? bytes.size() - offset : slice;
        // With a bound, the end of input is told separately, so that the
        // last slice is checked like the others before the parser finishes.
        bool last = offset + length == bytes.size() && !bounded;
        status = XML_Parse(m_parser, bytes.data() + offset, static_cast<int>(length), last ? XML_TRUE : XML_FALSE);
        offset += length;
        if (status == XML_STATUS_OK && bounded && !m_error) {
            XML_Index reported = XML_GetCurrentByteIndex(m_parser);
            if (reported >= 0 && offset - static_cast<std::size_t>(reported) > m_options.MaxMarkupBytes)
                throw EDOMMarkupLimitExceeded(
                    base::Format(base::Utf8ToCp1252("Balise de plus de %d octets"),
                                {std::to_string(static_cast<long long>(m_options.MaxMarkupBytes))}));
        }
    } while (status == XML_STATUS_OK && offset < bytes.size());
    if (status == XML_STATUS_OK && bounded && !m_error) status = XML_Parse(m_parser, "", 0, XML_TRUE);
    if (m_error) std::rethrow_exception(m_error);
    if (status != XML_STATUS_OK) ThrowParseError(bytes);
}

void TreeBuilder::ThrowParseError(std::string_view bytes) {
    const char* reason = XML_ErrorString(XML_GetErrorCode(m_parser));
    long long line = static_cast<long long>(XML_GetCurrentLineNumber(m_parser));
    XML_Index index = XML_GetCurrentByteIndex(m_parser);
    std::size_t offset = index < 0 ? 0 : static_cast<std::size_t>(index);
    if (offset > bytes.size()) offset = bytes.size();
    throw EDOMParseError(reason ? reason : "", line, SourceLine(bytes, offset));
}

// The first 40 characters of the line holding `offset`, from its start, as
// 8-bit text.
std::string TreeBuilder::SourceLine(std::string_view bytes, std::size_t offset) const {
    constexpr std::size_t kMaxChars = 40;
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };

    // UTF-16, told by its byte-order mark or by the "<" of its first unit.
    bool utf16 = false, bigEndian = false;
    if (bytes.size() >= 2) {
        if (byte(0) == 0xFF && byte(1) == 0xFE) utf16 = true;
        else if (byte(0) == 0xFE && byte(1) == 0xFF) utf16 = bigEndian = true;
        else if (byte(0) == '<' && byte(1) == 0) utf16 = true;
        else if (byte(0) == 0 && byte(1) == '<') utf16 = bigEndian = true;
    }
    if (utf16) {
        auto unit = [&](std::size_t k) -> char32_t {
            return bigEndian ? (byte(k) << 8) | byte(k + 1) : byte(k) | (byte(k + 1) << 8);
        };
        std::size_t start = offset & ~std::size_t{1};
        while (start >= 2) {
            char32_t u = unit(start - 2);
            if (u == '\n' || u == '\r') break;
            start -= 2;
        }
        if (start == 0 && unit(0) == 0xFEFF) start = 2;
        std::string utf8;
        std::size_t chars = 0;
        for (std::size_t k = start; k + 1 < bytes.size() && chars < kMaxChars; k += 2, ++chars) {
            char32_t u = unit(k);
            if (u == '\n' || u == '\r') break;
            if (u >= 0xD800 && u <= 0xDBFF && k + 3 < bytes.size()) {
                char32_t low = unit(k + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                    k += 2;
                }
            }
            if (u >= 0xD800 && u <= 0xDFFF) u = '?';
            AppendUtf8(utf8, u);
        }
        return base::Utf8ToCp1252(utf8);
    }

    std::size_t start = offset;
    while (start > 0 && bytes[start - 1] != '\n' && bytes[start - 1] != '\r') --start;
    std::size_t end = start;
    // Every character takes at most four bytes.
    while (end < bytes.size() && end - start < kMaxChars * 4 && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    std::string_view text = bytes.substr(start, end - start);
    if (start == 0 && text.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) text.remove_prefix(3);

    std::string line;
    bool eightBit = !m_declaredEncoding.empty() && !base::EqualsIgnoreCase(m_declaredEncoding, "UTF-8");
    if (eightBit && (base::EqualsIgnoreCase(m_declaredEncoding, "windows-1252") || base::EqualsIgnoreCase(m_declaredEncoding, "cp1252"))) {
        line.assign(text);
    } else if (eightBit) {
        // ISO-8859-1 and US-ASCII: each byte is its own code point.
        std::string utf8;
        for (char ch : text) AppendUtf8(utf8, static_cast<unsigned char>(ch));
        line = base::Utf8ToCp1252(utf8);
    } else {
        line = base::Utf8ToCp1252(text);
    }
    if (line.size() > kMaxChars) line.resize(kMaxChars);
    return line;
}

// ---------------------------------------------------------------------------
// Document

Document::Document(std::string generatedPrefixBase) : m_generatedPrefixBase(std::move(generatedPrefixBase)) {}

Document::~Document() = default;

std::unique_ptr<Document> Document::Parse(std::string_view bytes, const ParseOptions& options) {
    std::unique_ptr<Document> document(new Document());
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreateNS(nullptr, kNameSeparator));
    if (!parser) throw std::bad_alloc();
    TreeBuilder builder(*document, options, parser.get());
    builder.Run(bytes);
    return document;
}

Node& Document::CreateDocumentElement(std::string_view namespaceURI, std::string_view localName,
                                      std::string_view prefix) {
    std::unique_ptr<Node> root(new Node(*this, NodeKind::Element, nullptr));
    Node& element = *root;
    m_root = std::move(root);
    NameElement(element, namespaceURI, localName, prefix, element.m_prefix, element.m_namespaceURI,
                element.m_localName);
    return element;
}

std::string Document::Write(const WriteOptions& options) const {
    std::string out;
    out.reserve(512);
    out += "<?xml version=\"1.0\"";
    if (!options.Encoding.empty()) {
        out += " encoding=\"";
        AppendEscaped(out, options.Encoding, true);
        out += '"';
    }
    out += "?>\n";
    if (m_root) WriteTree(out, *m_root, options.Indent);
    return out;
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

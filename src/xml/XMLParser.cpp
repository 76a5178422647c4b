// The parser: the one place that knows the parser library. It reads the
// bytes into a tree (Document::Parse) under the caller's limits.
#include "xml/XMLParser.h"

#include <expat.h>

#include <cstring>
#include <exception>
#include <utility>

#include "xml/ParserMemory.h"
#include "xml/SourceLine.h"
#include "xml/XMLDoc.h"
#include "xml/XMLNames.h"

namespace xml {

namespace {

// Separates URI, local name and prefix in the names the parser reports. It
// cannot occur in a name, and XML 1.0 forbids it even as a character
// reference, so it cannot occur in a namespace URI either.
constexpr char kNameSeparator = '\x01';

// Windows-1252 is not among the parser's built-in encodings; SOAP clients on
// that platform do declare it.
int XMLCALL UnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    if (!base::EqualsIgnoreCase(name, "windows-1252") && !base::EqualsIgnoreCase(name, "cp1252"))
        return XML_STATUS_ERROR;
    for (int b = 0; b < 256; ++b) {
        if (b < 0x80 || b >= 0xA0) {
            info->map[b] = b;
            continue;
        }
        std::string utf8 = base::Cp1252ToUtf8(std::string(1, static_cast<char>(b)));
        char32_t c = static_cast<char32_t>(b);
        base::DecodeUtf8(utf8, 0, c);
        info->map[b] = static_cast<int>(c);
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

// The parser's memory functions take no context: the memory of the parse
// under way on this thread is theirs.
thread_local ParserMemory* tParserMemory = nullptr;

void* AllocateForParser(std::size_t size) { return tParserMemory->Allocate(size); }
void* ReallocateForParser(void* block, std::size_t size) { return tParserMemory->Reallocate(block, size); }
void ReleaseForParser(void* block) { tParserMemory->Release(block); }

// Makes `memory` the parser's for as long as it lives; declared before the
// parser, so that it outlasts it.
class ParserMemoryScope {
public:
    explicit ParserMemoryScope(ParserMemory& memory) : m_previous(tParserMemory) { tParserMemory = &memory; }
    ~ParserMemoryScope() { tParserMemory = m_previous; }
    ParserMemoryScope(const ParserMemoryScope&) = delete;
    ParserMemoryScope& operator=(const ParserMemoryScope&) = delete;

private:
    ParserMemory* m_previous;
};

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
        : m_document(document), m_options(options), m_parser(parser) {
        // An envelope declares its handful of namespaces on one element.
        m_declarations.reserve(8);
    }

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
            CheckBudget<EDOMNamespaceLimitExceeded>(++b.m_namespaceCount, b.m_options.MaxNamespaceDeclarations,
                                                    "Plus de %d déclarations d'espace de noms");
            // The parser keeps both strings while the element is open; its
            // start is reported next.
            b.m_declarations.push_back({prefix, uri ? uri : ""});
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

    // The parts of "uri\1local\1prefix" (or "uri\1local", or "local").
    struct NameParts {
        std::string_view uri, local, prefix;
    };
    static NameParts SplitName(std::string_view name) {
        const std::size_t first = name.find(kNameSeparator);
        if (first == std::string_view::npos) return {{}, name, {}};
        const std::size_t second = name.find(kNameSeparator, first + 1);
        if (second == std::string_view::npos) return {name.substr(0, first), name.substr(first + 1), {}};
        return {name.substr(0, first), name.substr(first + 1, second - first - 1), name.substr(second + 1)};
    }

    // Raises the error of a budget that `count` goes beyond.
    template <typename Error>
    static void CheckBudget(std::size_t count, std::size_t limit, std::string_view message) {
        if (limit != 0 && count > limit)
            throw Error(base::Format(base::Utf8ToCp1252(message), {std::to_string(static_cast<long long>(limit))}));
    }

    void StartElement(const char* name, const char** atts) {
        FlushText();
        CheckBudget<EDOMDepthExceeded>(++m_depth, m_options.MaxDepth,
                                       "Profondeur d'imbrication des éléments supérieure à %d");
        CheckBudget<EDOMElementLimitExceeded>(++m_elementCount, m_options.MaxElements, "Plus de %d éléments");
        std::size_t count = 0;
        while (atts[count]) count += 2;
        CheckBudget<EDOMElementAttributeLimitExceeded>(count / 2, m_options.MaxAttributesPerElement,
                                                       "Plus de %d attributs sur un même élément");
        m_attributeCount += count / 2;
        CheckBudget<EDOMAttributeLimitExceeded>(m_attributeCount, m_options.MaxAttributes, "Plus de %d attributs");

        std::unique_ptr<Node> element(new Node(m_document, NodeKind::Element, m_current));
        // Strings made from the parts rather than assigned into: cheaper.
        const NameParts parts = SplitName(name);
        element->m_namespaceURI = std::string(parts.uri);
        element->m_localName = std::string(parts.local);
        element->m_prefix = std::string(parts.prefix);
        AddAttributes(*element, atts, count);
        Node* raw = element.get();
        if (m_current)
            m_current->m_children.push_back(std::move(element));
        else
            m_document.m_root = std::move(element);
        m_current = raw;
    }

    // The namespace declarations reported for the element, then its other
    // attributes, each made in its place.
    void AddAttributes(Node& element, const char** atts, std::size_t count) {
        std::vector<Attribute>& attributes = element.m_attributes;
        attributes.reserve(m_declarations.size() + count / 2);
        // Each text is made in place: assigning into an empty string costs
        // more than making it.
        for (const auto& [prefix, uri] : m_declarations)
            attributes.push_back(
                Attribute{std::string(kXmlnsNamespace), prefix ? "xmlns" : "", prefix ? prefix : "xmlns", uri});
        m_declarations.clear();
        for (std::size_t i = 0; i < count; i += 2) {
            const NameParts parts = SplitName(atts[i]);
            attributes.push_back(
                Attribute{std::string(parts.uri), std::string(parts.prefix), std::string(parts.local), atts[i + 1]});
        }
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

    Document& m_document;
    const ParseOptions& m_options;
    XML_Parser m_parser;
    Node* m_current = nullptr;
    std::size_t m_depth = 0;
    std::size_t m_elementCount = 0, m_attributeCount = 0, m_namespaceCount = 0;
    std::string m_text;
    std::vector<std::pair<const char*, const char*>> m_declarations;  // prefix (null: default), URI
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
    // An input no longer than the bound cannot hold a longer piece of
    // markup: it goes in at once, as final, which spares the parser a pass
    // over it to keep its position between slices.
    const bool bounded = m_options.MaxMarkupBytes != 0 && bytes.size() > m_options.MaxMarkupBytes;
    const std::size_t slice = bounded ? std::size_t{16} << 10 : std::size_t{1} << 30;
    std::size_t offset = 0;
    XML_Status status = XML_STATUS_OK;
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
    throw EDOMParseError(reason ? reason : "", line, SourceLine(bytes, offset, m_declaredEncoding));
}

std::unique_ptr<Document> Document::Parse(std::string_view bytes, const ParseOptions& options) {
    std::unique_ptr<Document> document(new Document());
    ParserMemory memory;
    ParserMemoryScope scope(memory);
    static const XML_Memory_Handling_Suite kSuite = {AllocateForParser, ReallocateForParser, ReleaseForParser};
    static const XML_Char kSeparator[] = {kNameSeparator, '\0'};
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate_MM(nullptr, &kSuite, kSeparator));
    if (!parser) throw std::bad_alloc();
    TreeBuilder builder(*document, options, parser.get());
    builder.Run(bytes);
    return document;
}

EDOMParseError::EDOMParseError(std::string reason, long long line, std::string sourceText)
    : base::Exception(base::Utf8Text{
          base::Format("%s%s%s: %d%s%s", {reason, "\r\n", "Ligne", std::to_string(line), "\r\n", sourceText})}),
      m_reason(std::move(reason)),
      m_line(line),
      m_sourceText(std::move(sourceText)) {}

}  // namespace xml

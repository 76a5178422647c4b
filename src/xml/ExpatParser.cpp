// The one place that knows the parser library: its events grow the tree
// under the caller's limits, and its errors become EDOMParseError.
#include "xml/ExpatParser.h"

#include <expat.h>

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "xml/SourceLine.h"
#include "xml/TreeBuilder.h"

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

struct ParserDeleter {
    void operator()(XML_Parser parser) const noexcept { XML_ParserFree(parser); }
};

}  // namespace

// Hands the parser's events to the tree builder. Handlers never let an
// exception pass into the parser: they keep it, stop the parser, and Run
// rethrows it once the parser has returned.
class ExpatEvents {
public:
    ExpatEvents(Document& document, const ParseOptions& options, XML_Parser parser)
        : m_builder(document, options), m_options(options), m_parser(parser) {}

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

    static ExpatEvents& Self(void* data) { return *static_cast<ExpatEvents*>(data); }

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

    static void XMLCALL OnStartElement(void* data, const XML_Char* name, const XML_Char** atts) {
        ExpatEvents& e = Self(data);
        e.Guard([&] {
            std::size_t count = 0;
            while (atts[count]) count += 2;
            const NameParts parts = SplitName(name);
            e.m_builder.StartElement(parts.uri, parts.local, parts.prefix, count / 2);
            for (std::size_t i = 0; i < count; i += 2) {
                const NameParts attribute = SplitName(atts[i]);
                e.m_builder.AddAttribute(attribute.uri, attribute.prefix, attribute.local, atts[i + 1]);
            }
        });
    }
    static void XMLCALL OnEndElement(void* data, const XML_Char*) {
        ExpatEvents& e = Self(data);
        e.Guard([&] { e.m_builder.EndElement(); });
    }
    static void XMLCALL OnCharacterData(void* data, const XML_Char* s, int len) {
        ExpatEvents& e = Self(data);
        e.Guard([&] { e.m_builder.AppendText(std::string_view(s, static_cast<std::size_t>(len))); });
    }
    static void XMLCALL OnComment(void* data, const XML_Char* s) {
        ExpatEvents& e = Self(data);
        e.Guard([&] { e.m_builder.AppendLeaf(NodeKind::Comment, {}, s); });
    }
    static void XMLCALL OnProcessingInstruction(void* data, const XML_Char* target, const XML_Char* s) {
        ExpatEvents& e = Self(data);
        e.Guard([&] { e.m_builder.AppendLeaf(NodeKind::ProcessingInstruction, target, s); });
    }
    static void XMLCALL OnStartNamespace(void* data, const XML_Char* prefix, const XML_Char* uri) {
        ExpatEvents& e = Self(data);
        // The parser keeps both strings while the element is open; its
        // start is reported next.
        e.Guard([&] { e.m_builder.DeclareNamespace(prefix ? prefix : "", uri ? uri : ""); });
    }
    static void XMLCALL OnStartDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        ExpatEvents& e = Self(data);
        e.Guard([&] {
            if (e.m_options.ForbidDoctype)
                throw EDOMDoctypeForbidden(
                    base::Utf8ToCp1252("Les déclarations de type de document (DOCTYPE) ne sont pas autorisées"));
        });
    }
    static void XMLCALL OnXmlDecl(void* data, const XML_Char*, const XML_Char* encoding, int) {
        ExpatEvents& e = Self(data);
        e.Guard([&] {
            if (encoding) e.m_declaredEncoding = encoding;
        });
    }

    [[noreturn]] void ThrowParseError(std::string_view bytes);

    TreeBuilder m_builder;
    const ParseOptions& m_options;
    XML_Parser m_parser;
    std::string m_declaredEncoding;
    std::exception_ptr m_error;
};

void ExpatEvents::Run(std::string_view bytes) {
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
    // The parser may keep a slice unread, waiting for more of a token that
    // it had not finished (it reports no position then): each slice is read
    // at once, so that what is unfinished after it is known. Slices bound
    // what that costs. Before its first report, the unfinished piece starts
    // at the beginning.
#ifdef HELLO_EXPAT_HAS_REPARSE_DEFERRAL
    if (bounded) XML_SetReparseDeferralEnabled(m_parser, XML_FALSE);
#endif
    std::size_t reportedAt = 0;
    XML_Status status = XML_STATUS_OK;
    do {
        std::size_t length = bytes.size() - offset < slice ? bytes.size() - offset : slice;
        // With a bound, the end of input is told separately, so that the
        // last slice is checked like the others before the parser finishes.
        bool last = offset + length == bytes.size() && !bounded;
        status = XML_Parse(m_parser, bytes.data() + offset, static_cast<int>(length), last ? XML_TRUE : XML_FALSE);
        offset += length;
        if (status == XML_STATUS_OK && bounded && !m_error) {
            const XML_Index reported = XML_GetCurrentByteIndex(m_parser);
            if (reported >= 0) reportedAt = static_cast<std::size_t>(reported);
            if (offset - reportedAt > m_options.MaxMarkupBytes)
                throw EDOMMarkupLimitExceeded(
                    base::Format(base::Utf8ToCp1252("Balise de plus de %d octets"),
                                 {std::to_string(static_cast<long long>(m_options.MaxMarkupBytes))}));
        }
    } while (status == XML_STATUS_OK && offset < bytes.size());
    if (status == XML_STATUS_OK && bounded && !m_error) status = XML_Parse(m_parser, "", 0, XML_TRUE);
    if (m_error) std::rethrow_exception(m_error);
    if (status != XML_STATUS_OK) ThrowParseError(bytes);
}

void ExpatEvents::ThrowParseError(std::string_view bytes) {
    const char* reason = XML_ErrorString(XML_GetErrorCode(m_parser));
    long long line = static_cast<long long>(XML_GetCurrentLineNumber(m_parser));
    XML_Index index = XML_GetCurrentByteIndex(m_parser);
    std::size_t offset = index < 0 ? 0 : static_cast<std::size_t>(index);
    if (offset > bytes.size()) offset = bytes.size();
    throw EDOMParseError(reason ? reason : "", line, SourceLine(bytes, offset, m_declaredEncoding));
}

std::unique_ptr<Document> ParseWithExpat(std::string_view bytes, const ParseOptions& options) {
    std::unique_ptr<Document> document(new Document());
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreateNS(nullptr, kNameSeparator));
    if (!parser) throw std::bad_alloc();
    ExpatEvents events(*document, options, parser.get());
    events.Run(bytes);
    return document;
}

std::string ParserLibraryVersion() {
    const XML_Expat_Version linked = XML_ExpatVersionInfo();
    return "expat " + std::to_string(linked.major) + "." + std::to_string(linked.minor) + "." +
           std::to_string(linked.micro);
}

}  // namespace xml

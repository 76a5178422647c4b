/*
 * Feeds literal bytes to Document::Parse and builds trees through Node, then compares the results
 * with literal strings. Parsed trees go through Dump, and failures go through ParseFailure, which
 * turns an exception into its class name and message, so most tests reduce to one string
 * comparison. The larger groups are tables of cases run by a single parameterised test. The Build
 * cases join both halves: what the writer produces is parsed again and must dump the same as the
 * tree that was built. Tests share only constants and these helpers; each one makes its own
 * Document.
 */
#include "xml/XMLDoc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using xml::Document;
using xml::Node;
using xml::NodeKind;
using xml::ParseOptions;
using xml::WriteOptions;

// The building tests pass these as arguments, while the expected strings spell the URIs out in
// full, so a slip in one of these constants shows up as a failed comparison.
constexpr const char* kSoapEnv = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* kSoapEnc = "http://schemas.xmlsoap.org/soap/encoding/";
constexpr const char* kXsd = "http://www.w3.org/2001/XMLSchema";
constexpr const char* kXsi = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kWsdl = "http://schemas.xmlsoap.org/wsdl/";
constexpr const char* kWsdlSoap = "http://schemas.xmlsoap.org/wsdl/soap/";

// A compact, unambiguous picture of a tree: E(prefix:local|uri)[attributes]{children},
// T"text", C"comment", P(target)"data". Recursive: only for small trees.
// The parser reports an element's namespace declarations before its other
// attributes; `declarationsFirst` compares a built tree on those terms.
std::string Dump(const Node& node, bool declarationsFirst = false) {
    // The three leaf kinds return at once; only an element goes on to the code below, which
    // handles attributes and children.
    switch (node.Kind()) {
    case NodeKind::Text: return "T\"" + node.Value() + "\"";
    case NodeKind::Comment: return "C\"" + node.Value() + "\"";
    case NodeKind::ProcessingInstruction: return "P(" + node.LocalName() + ")\"" + node.Value() + "\"";
    case NodeKind::Element: break;
    }
    // Nothing after the bar means no namespace, so a bare element dumps as E(d|). Brackets and
    // braces are left out when there are no attributes or children.
    std::string out = "E(" + node.QualifiedName() + "|" + node.NamespaceURI() + ")";
    if (!node.Attributes().empty()) {
        out += "[";
        // With declarationsFirst, pass 0 takes the namespace declarations and pass 1 the rest,
        // both in stored order: x, xmlns:p, y comes out as xmlns:p, x, y. Without it, pass 0 takes
        // every attribute as stored and pass 1 skips them all.
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto& a : node.Attributes()) {
                if (declarationsFirst && a.IsNamespaceDeclaration() != (pass == 0)) continue;
                if (!declarationsFirst && pass == 1) continue;
                if (out.back() != '[') out += " ";
                out += a.QualifiedName() + "|" + a.NamespaceURI + "=" + a.Value;
            }
        }
        out += "]";
    }
    if (!node.ChildNodes().empty()) {
        out += "{";
        for (const auto& child : node.ChildNodes()) {
            if (out.back() != '{') out += " ";
            // The flag is handed down so that the whole subtree is compared under the same
            // ordering.
            out += Dump(*child, declarationsFirst);
        }
        out += "}";
    }
    return out;
}

// Starts at the root element, so comments and instructions beside the root do not show in the
// result. An exception from Parse is not caught here and fails the calling test.
std::string DumpParsed(std::string_view bytes, const ParseOptions& options = {}) {
    auto document = Document::Parse(bytes, options);
    return document->DocumentElement() ? Dump(*document->DocumentElement()) : "(none)";
}

// The message of what Parse throws, with its class name, or "" when it parses.
std::string ParseFailure(std::string_view bytes, const ParseOptions& options = {}) {
    // The parsed document is dropped at once, as only the outcome matters. An exception that does
    // not derive from base::Exception escapes and fails the test.
    try {
        Document::Parse(bytes, options);
    } catch (const base::Exception& e) {
        return std::string(e.ClassName()) + ": " + e.Message();
    }
    return "";
}

// Nested(2, "P") gives P, then two opening and two closing tags, so the innermost element is
// empty. One level costs 7 bytes, 3 to open and 4 to close, which is what the reserve counts.
std::string Nested(std::size_t depth, std::string_view prefix = "", std::string_view suffix = "") {
    std::string s(prefix);
    s.reserve(depth * 7 + prefix.size() + suffix.size());
    for (std::size_t i = 0; i < depth; ++i) s += "<a>";
    for (std::size_t i = 0; i < depth; ++i) s += "</a>";
    s += suffix;
    return s;
}

// Works on code units: a character such as U+1F600 is already a surrogate pair in the literal, so
// it needs no special step. The byte order mark goes through the same put, coming out as FF FE for
// little endian and FE FF for big endian.
std::string Utf16(std::u16string_view text, bool bigEndian, bool bom = true) {
    std::string out;
    auto put = [&](char16_t u) {
        // For U+20AC hi is 0x20 and lo is 0xAC, so big endian writes 20 AC and little endian AC
        // 20.
        char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    if (bom) put(0xFEFF);
    for (char16_t u : text) put(u);
    return out;
}

// ---------------------------------------------------------------------------
// Parsing: the tree

struct TreeCase {
    // Also becomes the last part of the test's name, through the lambda that ends the
    // instantiation. GoogleTest wants such names unique within the table and made of letters,
    // digits and underscores.
    const char* name;
    std::string input;
    std::string expected;
};

// Keeps test names and failure reports readable.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

// Adds nothing to its base and only ties the test to its table. The instances run under names such
// as Cases/ParseTree.BuildsTheTree/PrefixedNamespaces, apart from the plain ParseTree tests
// further down.
class ParseTree : public testing::TestWithParam<TreeCase> {};

TEST_P(ParseTree, BuildsTheTree) {
    EXPECT_EQ(DumpParsed(GetParam().input), GetParam().expected);
}

// An empty xmlns takes an element and its descendants out of the default namespace, as for c and
// d. In the whitespace case, plain text, an entity, CDATA and character references join into one
// text node that keeps its outer blanks, while text made only of whitespace is dropped even when
// it comes from CDATA. In the last case a carriage return, alone or before a line feed, becomes
// one line feed, and the line feed written as a reference survives in the attribute.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTree,
    testing::Values(
        TreeCase{"PrefixedNamespaces",
                 "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                 "<SOAP-ENV:Body><NS1:SayHello xmlns:NS1=\"urn:HelloIntf-IHello\"/></SOAP-ENV:Body>"
                 "</SOAP-ENV:Envelope>",
                 "E(SOAP-ENV:Envelope|http://schemas.xmlsoap.org/soap/envelope/)"
                 "[xmlns:SOAP-ENV|http://www.w3.org/2000/xmlns/=http://schemas.xmlsoap.org/soap/envelope/]"
                 "{E(SOAP-ENV:Body|http://schemas.xmlsoap.org/soap/envelope/)"
                 "{E(NS1:SayHello|urn:HelloIntf-IHello)[xmlns:NS1|http://www.w3.org/2000/xmlns/=urn:HelloIntf-IHello]}}"},
        TreeCase{"DefaultNamespaceAndUndeclaration", "<a xmlns=\"urn:d\"><b/><c xmlns=\"\"><d/></c></a>",
                 "E(a|urn:d)[xmlns|http://www.w3.org/2000/xmlns/=urn:d]"
                 "{E(b|urn:d) E(c|)[xmlns|http://www.w3.org/2000/xmlns/=]{E(d|)}}"},
        TreeCase{"AttributesTakeNoDefaultNamespace",
                 "<a xmlns='urn:d' xmlns:p='urn:p' x='1' p:y='2' xml:lang='fr'/>",
                 "E(a|urn:d)[xmlns|http://www.w3.org/2000/xmlns/=urn:d xmlns:p|http://www.w3.org/2000/xmlns/=urn:p "
                 "x|=1 p:y|urn:p=2 xml:lang|http://www.w3.org/XML/1998/namespace=fr]"},
        TreeCase{"SamePrefixRebound", "<p:a xmlns:p='urn:1'><p:b xmlns:p='urn:2'/></p:a>",
                 "E(p:a|urn:1)[xmlns:p|http://www.w3.org/2000/xmlns/=urn:1]"
                 "{E(p:b|urn:2)[xmlns:p|http://www.w3.org/2000/xmlns/=urn:2]}"},
        TreeCase{"WhitespaceDroppedTextMerged",
                 "<a>\r\n  <b> x &amp; <![CDATA[<y>]]>&#65;&lt; </b>\n\t<c>  </c><d><![CDATA[ ]]></d>\n</a>",
                 "E(a|){E(b|){T\" x & <y>A< \"} E(c|) E(d|)}"},
        TreeCase{"CommentsAndInstructionsKept",
                 "<!-- before --><?before x?><a><!-- c --><?pi some data?>t<?empty?></a><!-- after -->",
                 "E(a|){C\" c \" P(pi)\"some data\" T\"t\" P(empty)\"\"}"},
        TreeCase{"LineEndsNormalised", "<a x='1&#10;2'>l1\r\nl2\rl3</a>", "E(a|)[x|=1\n2]{T\"l1\nl2\nl3\"}"}),
    [](const auto& info) { return std::string(info.param.name); });

// Comments count in ChildNodes but not in ChildElementCount or FirstChildElement, so a body
// holding only a comment has one child node and no child element.
TEST(ParseTree, NavigationSeesElementsOnly) {
    auto document = Document::Parse("<E><B><!-- only a comment --></B><B/>text<H>x<!--c-->y</H></E>");
    const Node& root = *document->DocumentElement();
    EXPECT_EQ(root.ChildElementCount(), 3u);
    const Node& body = *root.FirstChildElement();
    EXPECT_EQ(body.ChildNodes().size(), 1u);
    EXPECT_EQ(body.ChildElementCount(), 0u);
    EXPECT_EQ(body.FirstChildElement(), nullptr);
    EXPECT_EQ(body.Parent(), &root);
    EXPECT_EQ(&body.OwnerDocument(), document.get());
    // The children of the root are B, B, the text and H, so index 3 is H. Its two text pieces are
    // joined across the comment between them.
    EXPECT_EQ(root.ChildNodes()[3]->Text(), "xy");
    // Text covers the element's own text children only; the x and y inside H are not included.
    EXPECT_EQ(root.Text(), "text");
}

// Both attributes have the same local name, so only the namespace can tell them apart. An
// unprefixed attribute is found under the empty namespace.
TEST(ParseTree, FindAttributeMatchesNamespaceExactly) {
    auto document = Document::Parse("<a xmlns:s='urn:s' s:encodingStyle='ns' encodingStyle='plain'/>");
    const Node& root = *document->DocumentElement();
    // ASSERT stops the test here on a null result, before the next line dereferences it.
    ASSERT_NE(root.FindAttribute("urn:s", "encodingStyle"), nullptr);
    EXPECT_EQ(root.FindAttribute("urn:s", "encodingStyle")->Value, "ns");
    EXPECT_EQ(root.FindAttribute("", "encodingStyle")->Value, "plain");
    EXPECT_EQ(root.FindAttribute("urn:other", "encodingStyle"), nullptr);
    // A declaration is stored as an attribute too: xmlns:s is found in the xmlns namespace under
    // the local name s, with the declared URI as its value.
    EXPECT_EQ(root.FindAttribute(xml::kXmlnsNamespace, "s")->Value, "urn:s");
}

// ---------------------------------------------------------------------------
// Parsing: encodings

struct EncodingCase {
    const char* name;
    // Holds raw bytes with an explicit length, since UTF-16 input is full of zero bytes that would
    // end a C string early.
    std::string input;
    std::string expectedText;  // UTF-8
};

// Keeps test names and failure reports readable.
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class ParseEncoding : public testing::TestWithParam<EncodingCase> {};

// Parse gets no hint about the encoding: it must work it out from the byte order mark or the XML
// declaration, and take UTF-8 when there is neither.
TEST_P(ParseEncoding, DecodesToUtf8) {
    auto document = Document::Parse(GetParam().input);
    EXPECT_EQ(document->DocumentElement()->Text(), GetParam().expectedText);
}

// The same byte decodes differently by declared encoding: 0x80 is U+0080 (C2 80) in ISO-8859-1 but
// the euro sign (E2 82 AC) in windows-1252. There 0x9F becomes U+0178 (C5 B8), and 0x81, which has
// no character assigned, passes through as U+0081 (C2 81). The encoding name is matched without
// regard to case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseEncoding,
    testing::Values(
        EncodingCase{"Utf8Default", "<a>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</a>", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        EncodingCase{"Utf8Bom", "\xEF\xBB\xBF<a>\xC3\xA9</a>", "\xC3\xA9"},
        EncodingCase{"Utf16LeBom", Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\u00E9\u20AC</a>", false),
                     "\xC3\xA9\xE2\x82\xAC"},
        EncodingCase{"Utf16BeBom", Utf16(u"<a>\u00E9\u20AC\U0001F600</a>", true), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        EncodingCase{"Iso88591Declared", "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9\x80</a>",
                     "\xC3\xA9\xC2\x80"},
        EncodingCase{"Windows1252Declared", "<?xml version='1.0' encoding='windows-1252'?><a>\xE9\x80\x9F\x81</a>",
                     "\xC3\xA9\xE2\x82\xAC\xC5\xB8\xC2\x81"},
        EncodingCase{"Windows1252AnyCase", "<?xml version='1.0' encoding='Windows-1252'?><a>\x80</a>",
                     "\xE2\x82\xAC"},
        EncodingCase{"UsAscii", "<?xml version='1.0' encoding='US-ASCII'?><a>plain</a>", "plain"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Parsing: errors, with reason, line and source text

struct ErrorCase {
    const char* name;
    std::string input;
    // Laid out as class name, reason, line number counted from 1, then the source line, with CR LF
    // between the parts. For empty input the message simply ends after the last CR LF.
    std::string expected;
};

// Keeps test names and failure reports readable.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ParseError : public testing::TestWithParam<ErrorCase> {};

// An input that parses would give an empty string here, which matches no row, so each row also
// proves that its input is refused.
TEST_P(ParseError, ReportsReasonLineAndSource) {
    EXPECT_EQ(ParseFailure(GetParam().input), GetParam().expected);
}

// The source line is reported in an 8-bit encoding: the euro sign becomes 0x80, and a character
// with no equivalent becomes one question mark, as does an invalid byte. It is cut at 40
// characters: in the row of 60 x's, the tag's 3, the accented letter and 36 x's make 40. For
// UTF-16 input the byte order mark is left out of it. The backslash in the BadUtf8 row keeps two
// question marks before a less-than sign from being read as a trigraph.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseError,
    testing::Values(
        ErrorCase{"Empty", "", "EDOMParseError: no element found\r\nLigne: 1\r\n"},
        ErrorCase{"WhitespaceOnly", "  \n ", "EDOMParseError: no element found\r\nLigne: 2\r\n "},
        ErrorCase{"NotXml", "Hello", "EDOMParseError: syntax error\r\nLigne: 1\r\nHello"},
        ErrorCase{"Truncated", "<?xml version=\"1.0\"?>\n<E><B>",
                  "EDOMParseError: no element found\r\nLigne: 2\r\n<E><B>"},
        ErrorCase{"MismatchedTagLaterLine", "<a>\r\n  <b>x</c>\r\n</a>",
                  "EDOMParseError: mismatched tag\r\nLigne: 2\r\n  <b>x</c>"},
        ErrorCase{"BadUtf8", "<a>\n<b>\xFF\xFE</b></a>",
                  "EDOMParseError: not well-formed (invalid token)\r\nLigne: 2\r\n<b>?\?</b></a>"},
        ErrorCase{"NonAsciiSourceIs8Bit", "<a>\xC3\xA9\xE2\x82\xAC</b>",
                  "EDOMParseError: mismatched tag\r\nLigne: 1\r\n<a>\xE9\x80</b>"},
        ErrorCase{"SourceCutAt40Characters",
                  "<a>\xC3\xA9" + std::string(60, 'x') + "</b>",
                  "EDOMParseError: mismatched tag\r\nLigne: 1\r\n<a>\xE9" + std::string(36, 'x')},
        ErrorCase{"UnboundPrefix", "<p:a/>", "EDOMParseError: unbound prefix\r\nLigne: 1\r\n<p:a/>"},
        ErrorCase{"UndefinedEntity", "<a>&nbsp;</a>", "EDOMParseError: undefined entity\r\nLigne: 1\r\n<a>&nbsp;</a>"},
        ErrorCase{"ForbiddenCharacterReference", "<a>&#1;</a>",
                  "EDOMParseError: reference to invalid character number\r\nLigne: 1\r\n<a>&#1;</a>"},
        ErrorCase{"Utf16BeFirstLineAfterBom", Utf16(u"<a>\u00E9\U0001F600</b>", true),
                  "EDOMParseError: mismatched tag\r\nLigne: 1\r\n<a>\xE9?</b>"},
        ErrorCase{"Utf16LeSecondLine", Utf16(u"<a>\n<b>\u00E9</a>", false),
                  "EDOMParseError: mismatched tag\r\nLigne: 2\r\n<b>\xE9</a>"},
        ErrorCase{"Windows1252SourceKept", "<?xml version='1.0' encoding='windows-1252'?>\n<a>\x80</b>",
                  "EDOMParseError: mismatched tag\r\nLigne: 2\r\n<a>\x80</b>"},
        ErrorCase{"UnknownEncoding", "<?xml version='1.0' encoding='x-made-up'?><a/>",
                  "EDOMParseError: unknown encoding\r\nLigne: 1\r\n"
                  "<?xml version='1.0' encoding='x-made-up'"}),
    [](const auto& info) { return std::string(info.param.name); });

// The reason, line and source text that the message strings combine can also be read one by one,
// the line as a number.
TEST(ParseError, CarriesItsParts) {
    try {
        Document::Parse("<a>\n</b>");
        // Reached only if Parse returns normally; without it the test would pass when nothing is
        // thrown.
        FAIL() << "parsed";
    } catch (const xml::EDOMParseError& e) {
        EXPECT_EQ(e.Reason(), "mismatched tag");
        EXPECT_EQ(e.Line(), 2);
        EXPECT_EQ(e.SourceText(), "</b>");
    }
}

// ---------------------------------------------------------------------------
// Parsing: document type declarations, depth, hostile input

const std::string kForbidden =
    "EDOMDoctypeForbidden: Les d\xE9" "clarations de type de document (DOCTYPE) ne sont pas autoris\xE9" "es";

// Each level is ten references to the one before, so lol9 stands for 10 to the power 9 copies of
// lol0, although the input itself is under a kilobyte.
std::string EntityBomb() {
    std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol0 \"lollollollollollollollollollol\">\n";
    for (int level = 1; level <= 9; ++level) {
        bomb += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int k = 0; k < 10; ++k) bomb += "&lol" + std::to_string(level - 1) + ";";
        bomb += "\">\n";
    }
    return bomb + "]>\n<lolz>&lol9;</lolz>";
}

// The expected message holds accented letters as single 8-bit bytes. Its literal is split after
// each \xE9 because the following c or e would otherwise be read as another hex digit.
TEST(ParseDoctype, ForbiddenBeforeAnyEntityIsExpanded) {
    ParseOptions forbid;
    forbid.ForbidDoctype = true;
    // The declaration alone is enough to be refused, even with no entity in it.
    EXPECT_EQ(ParseFailure("<!DOCTYPE a><a/>", forbid), kForbidden);
    EXPECT_EQ(ParseFailure("<!DOCTYPE a [<!ENTITY e 'v'>]><a>&e;</a>", forbid), kForbidden);
    // Getting this message instead of the amplification one shows that parsing stopped at the
    // DOCTYPE, before the reference in the root element was reached.
    EXPECT_EQ(ParseFailure(EntityBomb(), forbid), kForbidden);
    // The option leaves a document without a DOCTYPE alone.
    EXPECT_EQ(ParseFailure("<a/>", forbid), "");
}

// Default options accept a DOCTYPE. The entity's replacement text is itself parsed at the point of
// use, so the inner &amp; ends up as a plain ampersand in both the attribute and the text.
TEST(ParseDoctype, AllowedInternalEntitiesExpand) {
    EXPECT_EQ(DumpParsed("<!DOCTYPE a [<!ENTITY e 'v&amp;w'>]><a x='&e;'>&e;</a>"), "E(a|)[x|=v&w]{T\"v&w\"}");
}

TEST(ParseDoctype, EntityBombHitsTheAmplificationLimit) {
    std::string failure = ParseFailure(EntityBomb());
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The line number and source text after it depend on where the parser gives up and are left
    // out of the comparison.
    EXPECT_EQ(failure.rfind("EDOMParseError: limit on input amplification factor (from DTD and entities) breached\r\n"
                            "Ligne: ", 0),
              0u)
        << failure;
}

// External entities and DTD subsets are never read: a file's content must
// not reach the tree, the output or an error message.
TEST(ParseDoctype, ExternalEntitiesAreNeverLoaded) {
    // mkstemp fills in the six X's in place, so the path must be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/xmldoc_test_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string secret = "TOP-SECRET-FILE-CONTENT";
    ASSERT_EQ(write(fd, secret.data(), secret.size()), static_cast<ssize_t>(secret.size()));
    close(fd);
    // The path is absolute, so the URL gets its usual three slashes.
    const std::string file = std::string("file://") + path;
    // The routes to a file are an entity given by URL, one given by plain path, an external DTD
    // subset, a parameter entity and an entity naming a system file. That last one does not hold
    // the temporary file's text, hence the separate search for "root:" below.
    const std::string inputs[] = {
        "<!DOCTYPE a [<!ENTITY e SYSTEM '" + file + "'>]><a>&e;</a>",
        "<!DOCTYPE a [<!ENTITY e SYSTEM '" + std::string(path) + "'>]><a>&e;</a>",
        "<!DOCTYPE a SYSTEM '" + file + "'><a>&e;</a>",
        "<!DOCTYPE a [<!ENTITY % p SYSTEM '" + file + "'> %p;]><a>&e;</a>",
        "<!DOCTYPE a [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><a>&e;</a>",
    };
    for (const std::string& input : inputs) {
        // Whether the parser accepts or refuses the input does not matter here; the test takes
        // what a caller could see in either case and searches that.
        std::string seen;
        try {
            auto document = Document::Parse(input);
            seen = document->Write();
        } catch (const base::Exception& e) {
            seen = e.Message();
        }
        // EXPECT rather than ASSERT, so that a failure still lets the loop finish and the
        // temporary file be removed.
        EXPECT_EQ(seen.find(secret), std::string::npos) << input;
        EXPECT_EQ(seen.find("root:"), std::string::npos) << input;
    }
    std::remove(path);
}

struct DepthCase {
    std::size_t depth;
    // Zero means no limit, as the row with 5000 levels shows.
    std::size_t limit;
    std::string expected;
};

// The root counts as level 1, so one element passes a limit of 1 and two nested ones do not. The
// message names the limit, not the depth reached.
TEST(ParseDepth, LimitIsInclusive) {
    const DepthCase cases[] = {
        {3, 3, ""},
        {4, 3, "EDOMDepthExceeded: Profondeur d'imbrication des \xE9l\xE9ments sup\xE9rieure \xE0 3"},
        {1, 1, ""},
        {2, 1, "EDOMDepthExceeded: Profondeur d'imbrication des \xE9l\xE9ments sup\xE9rieure \xE0 1"},
        {5000, 0, ""},
    };
    for (const DepthCase& c : cases) {
        ParseOptions options;
        options.MaxDepth = c.limit;
        EXPECT_EQ(ParseFailure(Nested(c.depth), options), c.expected) << c.depth << " / " << c.limit;
    }
}

TEST(ParseDepth, DeepInputFailsOnceTheLimitIsPassed) {
    ParseOptions options;
    options.MaxDepth = 2000;
    // The failure must come from the depth, not from the (well-formed) rest.
    EXPECT_EQ(ParseFailure(Nested(100000), options),
              "EDOMDepthExceeded: Profondeur d'imbrication des \xE9l\xE9ments sup\xE9rieure \xE0 2000");
}

// Neither building, writing, re-parsing nor destroying a very deep tree may
// recurse per level (the sanitizer build would catch the overflow).
TEST(ParseDepth, VeryDeepTreeWithoutLimitSurvivesEveryOperation) {
    const std::size_t depth = 100000;
    const std::string input = Nested(depth, "<?xml version=\"1.0\"?>\n");
    auto document = Document::Parse(input);
    std::size_t seen = 0;
    // Counted with a loop, because Dump would itself recurse 100000 levels.
    for (const Node* node = document->DocumentElement(); node; node = node->FirstChildElement()) ++seen;
    EXPECT_EQ(seen, depth);
    std::string written = document->Write();
    // The writer shortens the empty innermost element to a single tag. The expected text is
    // therefore one level less, with that tag inserted before the first closing tag: for depth 3,
    // two opening tags, the short tag, then two closing tags.
    std::string expected = Nested(depth - 1, "<?xml version=\"1.0\"?>\n");
    expected.insert(expected.find("</a>"), "<a/>");
    EXPECT_EQ(written, expected);
    auto again = Document::Parse(written);
    // Destroyed explicitly so that tearing down both deep trees is a step of the test in its own
    // right.
    again.reset();
    document.reset();
}

// Tries width where the tests above try depth: 10000 siblings, then 10000 attributes on one
// element, both within the default budgets.
TEST(ParseHostile, ManySiblingsAndAttributes) {
    std::string input = "<E><H>";
    for (int i = 0; i < 10000; ++i) input += "<h" + std::to_string(i) + " a='1'/>";
    input += "</H><B/></E>";
    auto document = Document::Parse(input);
    // The first child element is H, so B is not part of this count.
    EXPECT_EQ(document->DocumentElement()->FirstChildElement()->ChildElementCount(), 10000u);

    std::string attributes = "<a";
    // The number makes each name distinct, which is needed because a repeated attribute name is an
    // error, as the last check shows.
    for (int i = 0; i < 10000; ++i) attributes += " x" + std::to_string(i) + "='v'";
    attributes += "/>";
    EXPECT_EQ(Document::Parse(attributes)->DocumentElement()->Attributes().size(), 10000u);
    EXPECT_EQ(ParseFailure("<a x='1' x='2'/>"),
              "EDOMParseError: duplicate attribute\r\nLigne: 1\r\n<a x='1' x='2'/>");
}

TEST(ParseBudget, EachBudgetIsInclusive) {
    // Takes a pointer to the field to set and leaves the others at their defaults, so that each
    // row tests one budget by itself.
    auto with = [](std::size_t ParseOptions::*field, std::size_t value) {
        ParseOptions options;
        options.*field = value;
        return options;
    };
    // A budget of 3 accepts the third item and refuses the fourth. MaxAttributes adds up over the
    // document: 1 on a and 2 on b just fit, and one more on c fails. Namespace declarations have a
    // count of their own and do not use up attributes. The markup budget covers tags and comments,
    // so 200000 bytes of text pass under a limit of 50000, and text with no end tag still gets the
    // ordinary parse error.
    struct Case {
        std::string name, input;
        ParseOptions options;
        std::string expected;
    } cases[] = {
        {"elements at", "<a><b/><c/></a>", with(&ParseOptions::MaxElements, 3), ""},
        {"elements over", "<a><b/><c/><d/></a>", with(&ParseOptions::MaxElements, 3),
         "EDOMElementLimitExceeded: Plus de 3 \xE9l\xE9ments"},
        {"attributes at", "<a x='1'><b y='2' z='3'/></a>", with(&ParseOptions::MaxAttributes, 3), ""},
        {"attributes over", "<a x='1'><b y='2' z='3'/><c w='4'/></a>", with(&ParseOptions::MaxAttributes, 3),
         "EDOMAttributeLimitExceeded: Plus de 3 attributs"},
        {"declarations are not attributes", "<a xmlns:p='u' xmlns:q='v' x='1'/>", with(&ParseOptions::MaxAttributes, 1),
         ""},
        {"per element at", "<a x='1' y='2'><b x='1' y='2'/></a>", with(&ParseOptions::MaxAttributesPerElement, 2), ""},
        {"per element over", "<a x='1'><b x='1' y='2' z='3'/></a>", with(&ParseOptions::MaxAttributesPerElement, 2),
         "EDOMElementAttributeLimitExceeded: Plus de 2 attributs sur un m\xEAme \xE9l\xE9ment"},
        {"declarations at", "<a xmlns='u'><b xmlns:p='v'/></a>", with(&ParseOptions::MaxNamespaceDeclarations, 2), ""},
        {"declarations over", "<a xmlns='u'><b xmlns:p='v'/><c xmlns:q='w'/></a>",
         with(&ParseOptions::MaxNamespaceDeclarations, 2),
         "EDOMNamespaceLimitExceeded: Plus de 2 d\xE9" "clarations d'espace de noms"},
        {"a long start tag", "<a x='" + std::string(100000, 'v') + "'/>", with(&ParseOptions::MaxMarkupBytes, 50000),
         "EDOMMarkupLimitExceeded: Balise de plus de 50000 octets"},
        {"a long start tag at the end", "<a><b x='" + std::string(100000, 'v') + "'/></a>",
         with(&ParseOptions::MaxMarkupBytes, 50000), "EDOMMarkupLimitExceeded: Balise de plus de 50000 octets"},
        {"a long comment", "<a><!--" + std::string(100000, 'c') + "--></a>", with(&ParseOptions::MaxMarkupBytes, 50000),
         "EDOMMarkupLimitExceeded: Balise de plus de 50000 octets"},
        {"long text is not markup", "<a>" + std::string(200000, 't') + "</a>", with(&ParseOptions::MaxMarkupBytes, 50000),
         ""},
        {"an unfinished document is still an error", "<a>" + std::string(20000, 't'),
         with(&ParseOptions::MaxMarkupBytes, 50000), "EDOMParseError: no element found\r\nLigne: 1\r\n<a>ttttttttttttttttttttttttttttttttttttt"},
    };
    // All rows run inside one test, so the name is printed to tell which of them failed.
    for (const Case& c : cases) EXPECT_EQ(ParseFailure(c.input, c.options), c.expected) << c.name;
}

TEST(ParseBudget, TextIsHandedToTheTreeWhole) {
    ParseOptions options;
    // The text is a hundred times this budget, yet must arrive complete. The leading blanks are
    // the delicate part: whether text is only whitespace has to be judged on the whole run, or a
    // first piece of blanks could be dropped.
    options.MaxMarkupBytes = 1000;
    auto document = Document::Parse("<a>  x " + std::string(100000, 't') + "  </a>", options);
    EXPECT_EQ(document->DocumentElement()->Text(), "  x " + std::string(100000, 't') + "  ");
    // Three runs of whitespace stand around b and c; all are dropped, which leaves the two
    // elements.
    EXPECT_EQ(Document::Parse("<a> <b/>\n\t<c/> </a>")->DocumentElement()->ChildNodes().size(), 2u);
}

// ---------------------------------------------------------------------------
// Building and writing

// Builds the reply envelope the way the converter does.
TEST(Write, EnvelopeWithGeneratedPrefix) {
    // The argument is the stem of generated prefixes: the first one made here is NS1.
    Document document("NS");
    Node& envelope = document.CreateDocumentElement(kSoapEnv, "Envelope", "SOAP-ENV");
    // Declared before the body is built, so that the later SetAttribute and PrefixFor calls find
    // these prefixes on an ancestor. Otherwise they would have to generate new ones and the output
    // would differ.
    envelope.DeclareNamespace("xsd", kXsd);
    envelope.DeclareNamespace("xsi", kXsi);
    envelope.DeclareNamespace("SOAP-ENC", kSoapEnc);
    Node& body = envelope.AppendElement(kSoapEnv, "Body", "SOAP-ENV");
    body.SetAttribute(kSoapEnv, "encodingStyle", kSoapEnc);
    // No prefix is given and this namespace is not bound yet, so one is generated and declared on
    // this very element.
    Node& response = body.AppendElement("urn:HelloIntf-IHello", "SayHelloResponse");
    // No default namespace is in scope, so an element without a namespace can be written bare,
    // with no xmlns="" on it.
    Node& result = response.AppendElement("", "return");
    // PrefixFor returns the prefix without a colon, here xsd. The value is plain text to the
    // writer, so the name in it is only meaningful while that prefix is in scope.
    result.SetAttribute(kXsi, "type", result.PrefixFor(kXsd) + ":string");
    result.AppendText("Hello World!");
    EXPECT_EQ(response.Prefix(), "NS1");
    EXPECT_EQ(document.Write(),
              "<?xml version=\"1.0\"?>\n"
              "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
              "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
              "<NS1:SayHelloResponse xmlns:NS1=\"urn:HelloIntf-IHello\">"
              "<return xsi:type=\"xsd:string\">Hello World!</return>"
              "</NS1:SayHelloResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

// Each case builds under <root xmlns="urn:d" xmlns:p="urn:p"> and compares
// the written root.
struct BuildCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*build)(Node& root);
    std::string expected;
};

// Keeps test names and failure reports readable.
void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.name; }

// The rows cover which prefix an element or attribute gets, where a declaration is placed and in
// what order things are written. The plain Build tests below do not use the root prepared here.
class Build : public testing::TestWithParam<BuildCase> {};

TEST_P(Build, FollowsThePrefixRules) {
    Document document("ns");
    // The root starts with no namespace and no prefix. The re-parse below puts it in urn:d, so the
    // comparison holds only if declaring the default namespace also moves the element itself into
    // it.
    Node& root = document.CreateDocumentElement("", "root");
    root.DeclareNamespace("", "urn:d");
    root.DeclareNamespace("p", "urn:p");
    GetParam().build(root);
    std::string written = document.Write();
    // Drops the XML declaration, which ends at the first line feed, so the rows need to spell out
    // only the root.
    EXPECT_EQ(written.substr(written.find('\n') + 1), GetParam().expected);
    // Whatever was built is well-formed and means the same once re-parsed.
    EXPECT_EQ(DumpParsed(written), Dump(root, true));
}

// An element reuses a binding in scope before a new one is made, and the default namespace lets it
// go without a prefix. When p is rebound to urn:x, the outer binding is hidden below that point,
// so a child in urn:p gets ns1 although the root still binds p. An element with no namespace under
// a default one gets xmlns="", once, and its own child needs no second one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Build,
    testing::Values(
        BuildCase{"DefaultNamespaceForElements", [](Node& r) { r.AppendElement("urn:d", "a"); },
                  "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\"><a/></root>"},
        BuildCase{"BoundPrefixReused", [](Node& r) { r.AppendElement("urn:p", "a").AppendElement("urn:p", "b", "p"); },
                  "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:a><p:b/></p:a></root>"},
        BuildCase{"ExplicitPrefixRedeclaredWhenBoundElsewhere",
                  [](Node& r) { r.AppendElement("urn:x", "a", "p").AppendElement("urn:p", "b"); },
                  "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:a xmlns:p=\"urn:x\"><ns1:b xmlns:ns1=\"urn:p\"/></p:a></root>"},
        BuildCase{"GeneratedPrefixesLowestFreeInScope",
                  [](Node& r) {
                      // The outer element takes ns1; the inner one finds ns1 in scope and takes
                      // ns2.
                      r.AppendElement("urn:1", "a").AppendElement("urn:2", "b");
                      // A sibling of the first element, where ns1 is out of scope and therefore
                      // free again. Numbers follow what is visible at the element and not a
                      // running count.
                      r.AppendElement("urn:3", "c");
                  },
                  "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\"><ns1:a xmlns:ns1=\"urn:1\"><ns2:b xmlns:ns2=\"urn:2\"/>"
                  "</ns1:a><ns1:c xmlns:ns1=\"urn:3\"/></root>"},
        BuildCase{"GeneratedPrefixSkipsOneBoundByHand",
                  [](Node& r) {
                      r.DeclareNamespace("ns1", "urn:taken");
                      r.AppendElement("urn:new", "a");
                  },
                  "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\" xmlns:ns1=\"urn:taken\"><ns2:a xmlns:ns2=\"urn:new\"/></root>"},
        BuildCase{"NoNamespaceUnderDefaultUndeclares",
                  [](Node& r) { r.AppendElement("", "plain").AppendElement("", "inner"); },
                  "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\"><plain xmlns=\"\"><inner/></plain></root>"},
        BuildCase{"AttributeNeverTakesTheDefaultNamespace",
                  [](Node& r) {
                      r.SetAttribute("", "name", "n");
                      // The default namespace does not apply to attributes, so although urn:d is
                      // already bound, a prefix is generated and its declaration is written just
                      // ahead of the attribute.
                      r.SetAttribute("urn:d", "x", "1");
                      r.SetAttribute("urn:p", "y", "2");
                  },
                  "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\" name=\"n\" xmlns:ns1=\"urn:d\" ns1:x=\"1\" p:y=\"2\"/>"},
        BuildCase{"DeclarationBeforeAttributeOnTheSameElement",
                  [](Node& r) {
                      Node& a = r.AppendElement("urn:d", "attribute");
                      a.SetAttribute("", "ref", "soapenc:arrayType");
                      // Comes before the attribute that needs it, so SetAttribute picks n1 instead
                      // of generating a prefix. Declarations and attributes are written in the
                      // order of the calls, hence ref stays first.
                      a.DeclareNamespace("n1", "urn:d");
                      a.SetAttribute("urn:d", "arrayType", "xs:string[]");
                  },
                  "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\"><attribute ref=\"soapenc:arrayType\" xmlns:n1=\"urn:d\" "
                  "n1:arrayType=\"xs:string[]\"/></root>"},
        BuildCase{"SetAttributeReplacesInPlace",
                  [](Node& r) {
                      r.SetAttribute("", "a", "1");
                      r.SetAttribute("", "b", "2");
                      // Changes the value where it stands: a is still written before b.
                      r.SetAttribute("", "a", "3");
                  },
                  "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\" a=\"3\" b=\"2\"/>"},
        BuildCase{"PrefixForDeclaresWhereAsked",
                  [](Node& r) {
                      Node& a = r.AppendElement("urn:d", "a");
                      // The four results are p from the root, nothing for the default namespace,
                      // then ns1 twice: the first request for urn:q declares it on this element
                      // and the other finds it. The operands may be evaluated in either order, and
                      // the string is the same.
                      a.AppendText(a.PrefixFor("urn:p") + "|" + a.PrefixFor("urn:d") + "|" + a.PrefixFor("urn:q") + "|" +
                                   a.PrefixFor("urn:q"));
                  },
                  "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\"><a xmlns:ns1=\"urn:q\">p||ns1|ns1</a></root>"},
        BuildCase{"TextPiecesMerge",
                  [](Node& r) {
                      r.AppendText("a");
                      // Joins the text before it into one node. The written bytes would be the
                      // same with two nodes; the comparison of dumps is what would notice. The
                      // element in between keeps "c" separate.
                      r.AppendText("b");
                      r.AppendElement("urn:d", "e");
                      r.AppendText("c");
                  },
                  "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\">ab<e/>c</root>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Build, LookupPrefixSeesShadowing) {
    Document document;
    Node& root = document.CreateDocumentElement("urn:1", "r", "p");
    Node& inner = root.AppendElement("urn:2", "i", "p");
    std::string prefix;
    EXPECT_TRUE(root.LookupPrefix("urn:1", prefix));
    EXPECT_EQ(prefix, "p");
    // The inner element binds p to urn:2, which hides the only prefix for urn:1, so the lookup
    // fails even though the ancestor still declares it.
    EXPECT_FALSE(inner.LookupPrefix("urn:1", prefix));
    EXPECT_TRUE(inner.LookupPrefix("urn:2", prefix));
    // The xml prefix is bound by the XML namespaces standard itself and is found without a
    // declaration.
    EXPECT_TRUE(inner.LookupPrefix("http://www.w3.org/XML/1998/namespace", prefix));
    EXPECT_EQ(prefix, "xml");
    // NS is the stem when the constructor gets none, and p being bound does not affect the
    // numbering.
    EXPECT_EQ(document.NextGeneratedPrefix(inner), "NS1");
}

TEST(Build, CreateDocumentElementReplacesTheRoot) {
    Document document;
    document.CreateDocumentElement("", "old").AppendElement("", "child");
    document.CreateDocumentElement("urn:x", "new");
    // Neither the old root nor its child is left in the output, and generated numbering starts at
    // NS1.
    EXPECT_EQ(document.Write(), "<?xml version=\"1.0\"?>\n<NS1:new xmlns:NS1=\"urn:x\"/>");
    // A document without a root still writes its XML declaration.
    EXPECT_EQ(Document().Write({false, "utf-8"}), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
}

struct EscapeCase {
    const char* name;
    std::string value;
    // In text a double quote, a tab and a line feed stay as they are. A carriage return becomes a
    // reference, because a parser would otherwise turn it into a line feed.
    std::string asText;
    // In an attribute the double quote is escaped too, since it is the delimiter. Tabs and line
    // feeds become references because a parser turns literal ones into spaces.
    std::string asAttribute;
};

// Keeps test names and failure reports readable.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class Escape : public testing::TestWithParam<EscapeCase> {};

TEST_P(Escape, TextAndAttribute) {
    Document document;
    Node& root = document.CreateDocumentElement("", "a");
    root.SetAttribute("", "v", GetParam().value);
    root.AppendText(GetParam().value);
    EXPECT_EQ(document.Write(),
              "<?xml version=\"1.0\"?>\n<a v=\"" + GetParam().asAttribute + "\">" + GetParam().asText + "</a>");
}

// What XML cannot hold becomes a question mark: one per forbidden character, as for U+FFFE, but
// one per byte when the UTF-8 is invalid, so the encoded surrogate ED A0 80 gives three. 0x7F and
// U+FFFD are allowed and stay. The controls row gives a length of 6 and adds the zero byte
// separately, as a C string would stop there.
INSTANTIATE_TEST_SUITE_P(
    Cases, Escape,
    testing::Values(
        EscapeCase{"Markup", "a<b>&c\"d'e", "a&lt;b&gt;&amp;c\"d'e", "a&lt;b&gt;&amp;c&quot;d'e"},
        EscapeCase{"LineBreaksAndTabs", "1\t2\n3\r4\r\n", "1\t2\n3&#13;4&#13;\n", "1&#9;2&#10;3&#13;4&#13;&#10;"},
        EscapeCase{"NonAsciiKept", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                   "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        EscapeCase{"ForbiddenControls", std::string("a\x01z\x08\x1F\x7F", 6) + std::string(1, '\0'), "a?z??\x7F?",
                   "a?z??\x7F?"},
        EscapeCase{"InvalidUtf8Bytes", "x\xFFy\xC3", "x?y?", "x?y?"},
        EscapeCase{"OverlongAndSurrogate", "\xC0\xAF|\xED\xA0\x80", "??|???", "??|???"},
        EscapeCase{"NonCharacters", "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", "??\xEF\xBF\xBD", "??\xEF\xBF\xBD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Write, IndentedWsdlLikeDocument) {
    Document document("ns");
    Node& definitions = document.CreateDocumentElement("", "definitions");
    // Declared after the element exists; the children created below in this namespace are then
    // written without a prefix.
    definitions.DeclareNamespace("", kWsdl);
    definitions.DeclareNamespace("xs", kXsd);
    definitions.SetAttribute("", "name", "IHelloservice");
    definitions.SetAttribute("", "targetNamespace", "http://tempuri.org/");
    definitions.DeclareNamespace("tns", "http://tempuri.org/");
    definitions.DeclareNamespace("soap", kWsdlSoap);
    Node& types = definitions.AppendElement(kWsdl, "types");
    Node& schema = types.AppendElement(kXsd, "schema", "xs");
    schema.SetAttribute("", "targetNamespace", "urn:types");
    // The schema has the prefix xs, so this new default leaves its own name alone and matters only
    // for unprefixed names inside it.
    schema.DeclareNamespace("", "urn:types");
    // Called for its effect; the result is not used. The default on the schema is not visible up
    // here, so ns1 is declared on the definitions element, after soap because it was asked for
    // last.
    definitions.PrefixFor("urn:types");
    definitions.AppendElement(kWsdl, "message").SetAttribute("", "name", "SayHello0Request");
    Node& response = definitions.AppendElement(kWsdl, "message");
    response.SetAttribute("", "name", "SayHello0Response");
    Node& part = response.AppendElement(kWsdl, "part");
    part.SetAttribute("", "name", "return");
    part.SetAttribute("", "type", "xs:string");
    Node& service = definitions.AppendElement(kWsdl, "service");
    service.AppendElement(kWsdl, "documentation").AppendText("Says <hello>");
    // Holds text next to elements, so it is written on one line, as blanks added there would
    // become part of the text. This reaches down to b as well, though b holds only an element.
    Node& mixed = service.AppendElement(kWsdl, "mixed");
    mixed.AppendText("a");
    mixed.AppendElement(kWsdl, "b").AppendElement(kWsdl, "c");
    mixed.AppendText("d");
    Node& port = service.AppendElement(kWsdl, "port");
    port.AppendElement(kWsdlSoap, "address", "soap").SetAttribute("", "location", "http://h/x.cgi/soap/IHello");

    // Each level is indented by two spaces, and the output ends with a line feed after the root,
    // which the compact form does not add.
    EXPECT_EQ(document.Write({true, "utf-8"}),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
              "name=\"IHelloservice\" targetNamespace=\"http://tempuri.org/\" xmlns:tns=\"http://tempuri.org/\" "
              "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" xmlns:ns1=\"urn:types\">\n"
              "  <types>\n"
              "    <xs:schema targetNamespace=\"urn:types\" xmlns=\"urn:types\"/>\n"
              "  </types>\n"
              "  <message name=\"SayHello0Request\"/>\n"
              "  <message name=\"SayHello0Response\">\n"
              "    <part name=\"return\" type=\"xs:string\"/>\n"
              "  </message>\n"
              "  <service>\n"
              "    <documentation>Says &lt;hello&gt;</documentation>\n"
              "    <mixed>a<b><c/></b>d</mixed>\n"
              "    <port>\n"
              "      <soap:address location=\"http://h/x.cgi/soap/IHello\"/>\n"
              "    </port>\n"
              "  </service>\n"
              "</definitions>\n");
}

// What the writer produces parses back into the same tree, in both forms,
// and writing that again gives the same bytes.
TEST(Write, RoundTrip) {
    // Picked for what is easily lost: two namespaces and an undeclared default, a tab and a
    // carriage return given as references, a comment and an instruction, an empty CDATA section,
    // and input in ISO-8859-1 and UTF-16.
    const std::string inputs[] = {
        "<s:E xmlns:s='urn:s' xmlns='urn:d'><s:H><h s:mustUnderstand='1' plain='a&amp;b&quot;c&#9;d'/></s:H>"
        "<B><!-- note --><?pi x?><m xmlns=''>t&lt;1&gt; &#13;\n end<![CDATA[]]>"
        "</m></B></s:E>",
        "<?xml version='1.0' encoding='ISO-8859-1'?><a v='\xE9'>\xE9\xFF</a>",
        Utf16(u"<a xmlns:p='urn:p'><p:b p:x='\u20AC'>\U0001F600</p:b></a>", false),
    };
    for (const std::string& input : inputs) {
        auto original = Document::Parse(input);
        for (bool indent : {false, true}) {
            std::string written = original->Write({indent, ""});
            auto reparsed = Document::Parse(written);
            // Indentation does not disturb this comparison, since whitespace-only text is dropped
            // on parsing. Both trees come from the parser, so attribute order needs no adjusting.
            EXPECT_EQ(Dump(*reparsed->DocumentElement()), Dump(*original->DocumentElement())) << written;
            EXPECT_EQ(reparsed->Write({indent, ""}), written);
        }
    }
}

}  // namespace

// A tree read from an 8-bit encoding can hold names that XML does not
// allow; built trees can too. The writer refuses them rather than write
// something no parser reads back.
TEST(Write, RefusesNamesThatAreNotXmlNames) {
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    // The bytes are decoded as U+00AA, U+00B5 and U+00BA. Parse must accept all three inputs, as a
    // throw there is not caught and fails the test; the refusal has to come from Write. Both
    // element and attribute names are tried.
    for (std::string input : {latin1 + "<a\xAA/>", latin1 + "<a\xB5 x='1'/>", latin1 + "<r b\xBA='1'/>"}) {
        std::unique_ptr<Document> document = Document::Parse(input);
        try {
            std::string written = document->Write();
            // Records the failure and carries on, so the remaining inputs are still tried.
            ADD_FAILURE() << "written: " << written;
        } catch (const xml::EDOMInvalidName& e) {
            // Only the start of the message is checked, again with a backward search from position
            // 0.
            EXPECT_EQ(e.Message().rfind("Nom XML incorrect : ", 0), 0u) << e.Message();
        }
    }
    // A digit or a hyphen may appear inside a name but not begin it. A blank, a less-than sign and
    // an empty name are refused, while accented letters are fine.
    struct Case {
        std::string element, attribute;
        bool valid;
    } cases[] = {
        {"ok", "x", true}, {"\xC3\xA9t\xC3\xA9", "\xC3\xA0-b.c_1", true}, {"1a", "x", false}, {"a b", "x", false},
        {"a", "x y", false}, {"a", "", false}, {"a\xC2\xAA", "x", false}, {"a", "-x", false}, {"a<b", "x", false},
    };
    for (const Case& c : cases) {
        Document document;
        // Building accepts whatever name it is given: these calls stand outside the try block, so
        // an exception from them would fail the test. Names are judged at Write.
        Node& root = document.CreateDocumentElement("", c.element);
        root.SetAttribute("", c.attribute, "v");
        bool written = true;
        try {
            (void)document.Write();
        } catch (const xml::EDOMInvalidName&) {
            written = false;
        }
        // One bad name of the two is enough for a refusal, so the row is valid only when both are.
        EXPECT_EQ(written, c.valid) << c.element << " / " << c.attribute;
    }
}

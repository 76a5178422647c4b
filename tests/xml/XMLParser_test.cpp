#include "xml/XMLParser.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "TreeDump.h"
#include "xml/XMLDoc.h"

namespace {

using namespace xmltest;

// ---------------------------------------------------------------------------
// Parsing: the tree

struct TreeCase {
    const char* name;
    std::string input;
    std::string expected;
};

// Keeps test names and failure reports readable.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class ParseTree : public testing::TestWithParam<TreeCase> {};

// DumpParsed shows only the document element, so the comment and instruction outside <a> in
// CommentsAndInstructionsKept are missing from its expected picture.
TEST_P(ParseTree, BuildsTheTree) { EXPECT_EQ(DumpParsed(GetParam().input), GetParam().expected); }

// In WhitespaceDroppedTextMerged, text made only of whitespace leaves no node, even when it comes
// from CDATA. In <b>, plain text, references and CDATA join into one node, which keeps its outer
// spaces because the run as a whole is not blank. LineEndsNormalised turns \r\n and a lone \r into
// \n, as XML requires. The &#10; in its attribute stays a newline, where a literal newline in a
// value would become a space.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTree,
    testing::Values(
        TreeCase{
            "PrefixedNamespaces",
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
        TreeCase{"AttributesTakeNoDefaultNamespace", "<a xmlns='urn:d' xmlns:p='urn:p' x='1' p:y='2' xml:lang='fr'/>",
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
    [](const auto& testCase) { return std::string(testCase.param.name); });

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
    EXPECT_EQ((*std::next(root.ChildNodes().begin(), 3))->Text(), "xy");
    EXPECT_EQ(root.Text(), "text");
}

// A tree owns its texts unless the caller keeps the input alive for it:
// then names and values are the input's own bytes, not copies.
TEST(ParseTree, TextsAreTheDocumentsOwnUnlessTheInputOutlivesIt) {
    std::string bytes = "<a:r xmlns:a='urn:a' v='1'>text</a:r>";
    auto owned = Document::Parse(bytes);
    ParseOptions borrowing;
    borrowing.InputOutlivesDocument = true;
    auto borrowed = Document::Parse(bytes, borrowing);
    EXPECT_EQ(borrowed->DocumentElement()->QualifiedName().data(), bytes.data() + 1);
    EXPECT_EQ(borrowed->DocumentElement()->FirstChild()->Value().data(), bytes.data() + bytes.find("text"));
    bytes.assign(bytes.size(), 'x');
    EXPECT_EQ(Dump(*owned->DocumentElement()),
              "E(a:r|urn:a)[xmlns:a|http://www.w3.org/2000/xmlns/=urn:a v|=1]{T\"text\"}");
}

TEST(ParseTree, FindAttributeMatchesNamespaceExactly) {
    auto document = Document::Parse("<a xmlns:s='urn:s' s:encodingStyle='ns' encodingStyle='plain'/>");
    const Node& root = *document->DocumentElement();
    ASSERT_NE(root.FindAttribute("urn:s", "encodingStyle"), nullptr);
    // The two attributes share a local name, and only the namespace tells them apart. The one
    // without a prefix is found under the empty namespace.
    EXPECT_EQ(root.FindAttribute("urn:s", "encodingStyle")->Value, "ns");
    EXPECT_EQ(root.FindAttribute("", "encodingStyle")->Value, "plain");
    EXPECT_EQ(root.FindAttribute("urn:other", "encodingStyle"), nullptr);
    // A declaration is stored as an attribute in the xmlns namespace, with the prefix it binds as
    // its local name.
    EXPECT_EQ(root.FindAttribute(xml::kXmlnsNamespace, "s")->Value, "urn:s");
}

// ---------------------------------------------------------------------------
// Parsing: encodings

struct EncodingCase {
    const char* name;
    std::string input;
    std::string expectedText;  // UTF-8
};

// Keeps test names and failure reports readable.
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class ParseEncoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(ParseEncoding, DecodesToUtf8) {
    auto document = Document::Parse(GetParam().input);
    EXPECT_EQ(document->DocumentElement()->Text(), GetParam().expectedText);
}

// Byte 0x80 tells two encodings apart: ISO-8859-1 reads it as U+0080, which is C2 80 in UTF-8, and
// windows-1252 as the euro sign, E2 82 AC. Windows-1252 gives 0x81 no character, and it comes
// through as U+0081. In UTF-16 the last character of Utf16BeBom is a surrogate pair, which must
// become one four-byte sequence and not two of three bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseEncoding,
    testing::Values(
        EncodingCase{"Utf8Default", "<a>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</a>",
                     "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        EncodingCase{"Utf8Bom", "\xEF\xBB\xBF<a>\xC3\xA9</a>", "\xC3\xA9"},
        EncodingCase{"Utf16LeBom", Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\u00E9\u20AC</a>", false),
                     "\xC3\xA9\xE2\x82\xAC"},
        EncodingCase{"Utf16BeBom", Utf16(u"<a>\u00E9\u20AC\U0001F600</a>", true),
                     "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        EncodingCase{"Iso88591Declared", "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9\x80</a>",
                     "\xC3\xA9\xC2\x80"},
        EncodingCase{"Windows1252Declared", "<?xml version='1.0' encoding='windows-1252'?><a>\xE9\x80\x9F\x81</a>",
                     "\xC3\xA9\xE2\x82\xAC\xC5\xB8\xC2\x81"},
        EncodingCase{"Windows1252AnyCase", "<?xml version='1.0' encoding='Windows-1252'?><a>\x80</a>", "\xE2\x82\xAC"},
        EncodingCase{"UsAscii", "<?xml version='1.0' encoding='US-ASCII'?><a>plain</a>", "plain"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// ---------------------------------------------------------------------------
// Parsing: errors, with reason, line and source text

struct ErrorCase {
    const char* name;
    std::string input;
    std::string expected;
};

// Keeps test names and failure reports readable.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ParseError : public testing::TestWithParam<ErrorCase> {};

TEST_P(ParseError, ReportsReasonLineAndSource) { EXPECT_EQ(ParseFailure(GetParam().input), GetParam().expected); }

// The source text is the failing line, cut at 40 characters and given in windows-1252 whatever the
// input's encoding: é becomes the byte E9 and the euro sign 80, while U+1F600 and undecodable
// bytes become question marks. In SourceCutAt40Characters, <a> and é take four places, which
// leaves 36 for the x's. The cut counts characters, not the two bytes é has in UTF-8. The
// backslash in ?\? keeps the compiler from seeing a trigraph before the <.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseError,
    testing::Values(ErrorCase{"Empty", "", "EDOMParseError: no element found\r\nLigne: 1\r\n"},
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
                    ErrorCase{"SourceCutAt40Characters", "<a>\xC3\xA9" + std::string(60, 'x') + "</b>",
                              "EDOMParseError: mismatched tag\r\nLigne: 1\r\n<a>\xE9" + std::string(36, 'x')},
                    ErrorCase{"UnboundPrefix", "<p:a/>", "EDOMParseError: unbound prefix\r\nLigne: 1\r\n<p:a/>"},
                    ErrorCase{"UndefinedEntity", "<a>&nbsp;</a>",
                              "EDOMParseError: undefined entity\r\nLigne: 1\r\n<a>&nbsp;</a>"},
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
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ParseError, CarriesItsParts) {
    try {
        Document::Parse("<a>\n</b>");
        // Without this, input that parsed would leave the try block quietly and the test would
        // pass with nothing checked.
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
    "EDOMDoctypeForbidden: Les d\xE9"
    "clarations de type de document (DOCTYPE) ne sont pas autoris\xE9"
    "es";

// Writes a document of under a kilobyte whose text would expand enormously: each of nine levels
// names the level below ten times, so lol9 stands for 10 to the 9th power, a thousand million,
// copies of lol0.
std::string EntityBomb() {
    std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol0 \"lollollollollollollollollollol\">\n";
    for (int level = 1; level <= 9; ++level) {
        bomb += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int k = 0; k < 10; ++k) bomb += "&lol" + std::to_string(level - 1) + ";";
        bomb += "\">\n";
    }
    return bomb + "]>\n<lolz>&lol9;</lolz>";
}

TEST(ParseDoctype, ForbiddenBeforeAnyEntityIsExpanded) {
    ParseOptions forbid;
    forbid.ForbidDoctype = true;
    EXPECT_EQ(ParseFailure("<!DOCTYPE a><a/>", forbid), kForbidden);
    EXPECT_EQ(ParseFailure("<!DOCTYPE a [<!ENTITY e 'v'>]><a>&e;</a>", forbid), kForbidden);
    // Getting this message and not the one about amplification shows that the DOCTYPE is refused
    // before its entities are used.
    EXPECT_EQ(ParseFailure(EntityBomb(), forbid), kForbidden);
    // The option leaves a document without a DOCTYPE alone.
    EXPECT_EQ(ParseFailure("<a/>", forbid), "");
}

TEST(ParseDoctype, AllowedInternalEntitiesExpand) {
    // The &amp; in the declaration is kept as it stands and resolved only where e is used. Both
    // the attribute and the text therefore hold v&w, and neither shows a bare & as an error.
    EXPECT_EQ(DumpParsed("<!DOCTYPE a [<!ENTITY e 'v&amp;w'>]><a x='&e;'>&e;</a>"), "E(a|)[x|=v&w]{T\"v&w\"}");
}

TEST(ParseDoctype, EntityBombHitsTheAmplificationLimit) {
    std::string failure = ParseFailure(EntityBomb());
    // rfind with position 0 can match only at the very start, so this tests for a prefix. The line
    // number and source text after it depend on where expat gives up, and are left open.
    EXPECT_EQ(failure.rfind("EDOMParseError: limit on input amplification factor (from DTD and entities) breached\r\n"
                            "Ligne: ",
                            0),
              0u)
        << failure;
}

// External entities and DTD subsets are never read: a file's content must
// not reach the tree, the output or an error message.
TEST(ParseDoctype, ExternalEntitiesAreNeverLoaded) {
    // mkstemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char path[] = "/tmp/xmldoc_test_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string secret = "TOP-SECRET-FILE-CONTENT";
    ASSERT_EQ(write(fd, secret.data(), secret.size()), static_cast<ssize_t>(secret.size()));
    close(fd);
    const std::string file = std::string("file://") + path;
    // Covers the ways a document can name an outside file: a general entity by URL and by bare
    // path, an external subset, a parameter entity, and a file most Unix systems have.
    const std::string inputs[] = {
        "<!DOCTYPE a [<!ENTITY e SYSTEM '" + file + "'>]><a>&e;</a>",
        "<!DOCTYPE a [<!ENTITY e SYSTEM '" + std::string(path) + "'>]><a>&e;</a>",
        "<!DOCTYPE a SYSTEM '" + file + "'><a>&e;</a>",
        "<!DOCTYPE a [<!ENTITY % p SYSTEM '" + file + "'> %p;]><a>&e;</a>",
        "<!DOCTYPE a [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><a>&e;</a>",
    };
    for (const std::string& input : inputs) {
        // An input may parse or fail here; either is accepted. Whatever comes out, the written
        // tree or the message, is searched for the file's content.
        std::string seen;
        try {
            auto document = Document::Parse(input);
            seen = document->Write();
        } catch (const base::Exception& e) {
            seen = e.Message();
        }
        EXPECT_EQ(seen.find(secret), std::string::npos) << input;
        // Looks for the start of the usual first entry in /etc/passwd, the file the last input
        // names.
        EXPECT_EQ(seen.find("root:"), std::string::npos) << input;
    }
    // The loop uses EXPECT and not ASSERT, so a failed check does not return before the file is
    // removed.
    std::remove(path);
}

struct DepthCase {
    std::size_t depth;
    std::size_t limit;
    std::string expected;
};

TEST(ParseDepth, LimitIsInclusive) {
    // Depth counts the root as 1, so a lone <a> passes a limit of 1 and its child does not. A
    // limit of 0 means no limit, as the row of 5000 levels shows.
    const DepthCase cases[] = {
        {3, 3, ""},    {4, 3, "EDOMDepthExceeded: Profondeur d'imbrication des \xE9l\xE9ments sup\xE9rieure \xE0 3"},
        {1, 1, ""},    {2, 1, "EDOMDepthExceeded: Profondeur d'imbrication des \xE9l\xE9ments sup\xE9rieure \xE0 1"},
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
    // Default options must let all 100000 levels through, so a default depth limit would break
    // this test.
    auto document = Document::Parse(input);
    std::size_t seen = 0;
    // Counts the levels with a loop, since Dump calls itself for each level and suits only small
    // trees.
    for (const Node* node = document->DocumentElement(); node; node = node->FirstChildElement()) ++seen;
    EXPECT_EQ(seen, depth);
    std::string written = document->Write();
    // The innermost element is empty and is written as <a/>. The expected text is therefore 99999
    // pairs of tags with <a/> put before the first </a>, the middle of the nest.
    std::string expected = Nested(depth - 1, "<?xml version=\"1.0\"?>\n");
    expected.insert(expected.find("</a>"), "<a/>");
    EXPECT_EQ(written, expected);
    auto again = Document::Parse(written);
    again.reset();
    document.reset();
}

TEST(ParseHostile, ManySiblingsAndAttributes) {
    std::string input = "<E><H>";
    // The names all differ, h0 to h9999, so the parser meets ten thousand distinct names as well
    // as ten thousand siblings.
    for (int i = 0; i < 10000; ++i) input += "<h" + std::to_string(i) + " a='1'/>";
    input += "</H><B/></E>";
    auto document = Document::Parse(input);
    EXPECT_EQ(document->DocumentElement()->FirstChildElement()->ChildElementCount(), 10000u);

    std::string attributes = "<a";
    // The names must differ because a repeated attribute is an error, as the last check of this
    // test shows. Default options must allow this many on one element.
    for (int i = 0; i < 10000; ++i) attributes += " x" + std::to_string(i) + "='v'";
    attributes += "/>";
    EXPECT_EQ(Document::Parse(attributes)->DocumentElement()->Attributes().size(), 10000u);
    EXPECT_EQ(ParseFailure("<a x='1' x='2'/>"), "EDOMParseError: duplicate attribute\r\nLigne: 1\r\n<a x='1' x='2'/>");
}

TEST(ParseBudget, EachBudgetIsInclusive) {
    // Changes one limit and leaves the others at their defaults, so a failure can be put down to
    // that limit.
    auto with = [](std::size_t ParseOptions::*field, std::size_t value) {
        ParseOptions options;
        options.*field = value;
        return options;
    };
    // The counted limits come as rows that just meet the limit and rows that go one over: with 3
    // allowed, three elements pass and a fourth fails. MaxAttributes adds up over the document, so
    // 1 on <a> and 2 on <b> make 3, while MaxAttributesPerElement starts again at each element.
    // MaxMarkupBytes applies to a single tag or comment, so 200000 bytes of text pass under a
    // limit of 50000. Text does not hide other errors: the unfinished document still fails as one.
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
         "EDOMNamespaceLimitExceeded: Plus de 2 d\xE9"
         "clarations d'espace de noms"},
        {"a long start tag", "<a x='" + std::string(100000, 'v') + "'/>", with(&ParseOptions::MaxMarkupBytes, 50000),
         "EDOMMarkupLimitExceeded: Balise de plus de 50000 octets"},
        {"a long start tag at the end", "<a><b x='" + std::string(100000, 'v') + "'/></a>",
         with(&ParseOptions::MaxMarkupBytes, 50000), "EDOMMarkupLimitExceeded: Balise de plus de 50000 octets"},
        {"a long comment", "<a><!--" + std::string(100000, 'c') + "--></a>", with(&ParseOptions::MaxMarkupBytes, 50000),
         "EDOMMarkupLimitExceeded: Balise de plus de 50000 octets"},
        {"long text is not markup", "<a>" + std::string(200000, 't') + "</a>",
         with(&ParseOptions::MaxMarkupBytes, 50000), ""},
        {"an unfinished document is still an error", "<a>" + std::string(20000, 't'),
         with(&ParseOptions::MaxMarkupBytes, 50000),
         "EDOMParseError: no element found\r\nLigne: 1\r\n<a>ttttttttttttttttttttttttttttttttttttt"},
    };
    // The rows share one test, so the row's name is added to tell which of them failed.
    for (const Case& c : cases) EXPECT_EQ(ParseFailure(c.input, c.options), c.expected) << c.name;
}

TEST(ParseBudget, TextIsHandedToTheTreeWhole) {
    ParseOptions options;
    // Far below the length of the text, which must still come out as one run with its outer
    // spaces. If text arrived in pieces and each were judged on its own, a blank first or last
    // piece would be dropped as whitespace.
    options.MaxMarkupBytes = 1000;
    auto document = Document::Parse("<a>  x " + std::string(100000, 't') + "  </a>", options);
    EXPECT_EQ(document->DocumentElement()->Text(), "  x " + std::string(100000, 't') + "  ");
    // Text that is blank as a whole still leaves no node, so only <b/> and <c/> are counted.
    EXPECT_EQ(Document::Parse("<a> <b/>\n\t<c/> </a>")->DocumentElement()->ChildNodes().size(), 2u);
}

}  // namespace

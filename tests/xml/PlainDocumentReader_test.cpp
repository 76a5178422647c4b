#include "xml/PlainDocumentReader.h"

#include <gtest/gtest.h>

#include <string>

#include "TreeDump.h"
#include "xml/ExpatParser.h"

namespace {

using namespace xmltest;

// What a road makes of a document: the picture of its tree, or the class
// and message of what it raised.
template <typename Parse>
std::string Outcome(Parse&& parse) {
    // Both endings become text, so one EXPECT_EQ can compare two trees, two failures or one of
    // each, and a mismatch prints both. Only base::Exception is caught; another type escapes and
    // fails the test.
    try {
        std::unique_ptr<Document> document = parse();
        // Only the document element is pictured, so a difference beside the root or in the XML
        // declaration would not show.
        return document->DocumentElement() ? Dump(*document->DocumentElement()) : "(none)";
    } catch (const base::Exception& e) {
        return std::string(e.ClassName()) + ": " + e.Message();
    }
}

// One row of the tables below. The name becomes part of the generated test's name, so it must be
// unique in its suite and use only letters, digits and underscores.
struct ReaderCase {
    const char* name;
    // A std::string and not a C string, because NulByte holds a zero byte in the middle and passes
    // its length, 8, explicitly.
    std::string input;
    // Read (or refused by a budget) by the plain reader, rather than handed
    // to expat.
    bool plain;
    ParseOptions options = {};
};

// gtest finds this by argument-dependent lookup; without it a failure would print the raw bytes of
// the struct.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

// 200 KB of short elements and long texts around one element whose
// attribute holds `value`.
std::string LongDocument(const std::string& value) {
    std::string text = "<r>";
    for (int i = 0; i < 2000; ++i) text += "<e n='" + std::to_string(i) + "'>" + std::string(50, 't') + "</e>";
    text += std::string(70000, 'x') + "<v a='" + value + "'/>";
    for (int i = 0; i < 500; ++i) text += "<f/>";
    return text + "</r>";
}

// Takes a pointer to member, so one helper serves every numeric limit:
// With(&ParseOptions::MaxDepth, 2) sets that limit and leaves the other options at their defaults.
ParseOptions With(std::size_t ParseOptions::*budget, std::size_t limit) {
    ParseOptions options;
    options.*budget = limit;
    return options;
}

// Holds no state; it only lets the three suites below share one test body.
class PlainReader : public testing::TestWithParam<ReaderCase> {};

// Whichever road a document takes, it yields what expat alone yields.
TEST_P(PlainReader, TakesOnlyPlainDocumentsAndYieldsWhatExpatYields) {
    const ReaderCase& c = GetParam();
    // Stays true when ReadPlainDocument throws, since a budget error means the reader dealt with
    // the document itself. Only a null return makes it false.
    bool plain = true;
    try {
        plain = ReadPlainDocument(c.input, c.options) != nullptr;
    } catch (const base::Exception&) {
    }
    EXPECT_EQ(plain, c.plain);
    // Runs for each case whatever the reader decided, so a change in what it accepts can never
    // change what callers of Parse get.
    EXPECT_EQ(Outcome([&] { return Document::Parse(c.input, c.options); }),
              Outcome([&] { return xml::ParseWithExpat(c.input, c.options); }));
}

// SOAP-ENV is declared on the same tag that uses it for an attribute and is still needed by the
// nested Body, while NS1 is declared on the very element it names.
const std::string kSayHello =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>"
    "<NS1:SayHello xmlns:NS1=\"urn:HelloIntf-IHello\"/></SOAP-ENV:Body></SOAP-ENV:Envelope>";

// Gathers what a formatted document may hold and still be plain: newlines and tabs between
// attributes, single quotes, a space before the > of an end tag, and text with bare quotes, > and
// ]]. Only the full sequence ]]> is refused, as CDataEndInText shows.
const std::string kPretty =
    "<soap:Envelope xmlns:soap='http://schemas.xmlsoap.org/soap/envelope/'\n"
    "\txmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xmlns:xsd='http://www.w3.org/2001/XMLSchema'>\n"
    "  <soap:Body>\n    <m:Echo xmlns:m='urn:m'>\n      <value xsi:type='xsd:string'>a \"b\" > c ] d ]] e</value>\n"
    "      <items><item>1</item><item/></items>\n    </m:Echo >\n  </soap:Body>\n</soap:Envelope>\n\n";

INSTANTIATE_TEST_SUITE_P(
    Plain, PlainReader,
    testing::Values(
        ReaderCase{"SayHelloEnvelope", kSayHello, true}, ReaderCase{"IndentedWithTabsAndNewlines", kPretty, true},
        ReaderCase{"SingleQuotesAndTheOtherQuoteInside", "<a x='say \"hi\"' y=\"it's\"/>", true},
        ReaderCase{"SpacesAroundEquals", "<a x = '1'\n y\t=\"2\" ></a >", true},
        ReaderCase{"DefaultNamespaceAndUndeclaration", "<a xmlns='urn:d'><b/><c xmlns=''><d/></c></a>", true},
        ReaderCase{"PrefixReboundInAChild", "<p:a xmlns:p='urn:1'><p:b xmlns:p='urn:2' p:x='1'/></p:a>", true},
        ReaderCase{"TwoPrefixesOneNamespaceDifferentNames", "<a xmlns:p='urn:1' xmlns:q='urn:1' p:x='1' q:y='2'/>",
                   true},
        ReaderCase{"SiblingsBindOnePrefixEachTheirOwn",
                   "<r><a xmlns:p='urn:1'><p:x p:t='1'/></a><b xmlns:p='urn:2'><p:x p:t='2'/></b>"
                   "<p:c xmlns:p='urn:3'/></r>",
                   true},
        ReaderCase{"SiblingsDeclareTheDefaultEachTheirOwn",
                   "<r><a xmlns='urn:1'><x/></a><b xmlns='urn:2'><x/></b><y/><c xmlns='urn:3'/><z/></r>", true},
        ReaderCase{"EndTagsThatOnlyBeginWithTheOpenName", "<r><item>1</itemx><a>2</a:b><a>3</a.></r>", false},
        ReaderCase{"EndTagWithBlanksBeforeItsClose", "<r><p:a xmlns:p='urn:p'>1</p:a \n\t></r >", true},
        ReaderCase{"AttributeWithBlanksAroundItsEquals", "<r a\n=\t'1' b= \"2\" c =\n'3'/>", true},
        ReaderCase{"PrefixUsedAgainOutOfItsScope", "<r><a xmlns:p='urn:1'><p:x/></a><p:y/></r>", false},
        ReaderCase{"DeclarationAfterItsUseInTheTag", "<p:a p:x='1' xmlns:p='urn:p'/>", true},
        ReaderCase{"UnprefixedAttributeBesidePrefixedOne", "<a xmlns:p='urn:p' x='1' p:x='2'/>", true},
        ReaderCase{"TextMergedAroundChildren", "<a>one<b/>two\n<c>three</c>  </a>", true},
        ReaderCase{"LowerCaseEncodingStandalone", "<?xml version='1.0' encoding='utf-8' standalone='yes' ?><a/>", true},
        ReaderCase{"AsciiEncoding", "<?xml version=\"1.0\" encoding=\"us-ascii\"?><a/>", true},
        ReaderCase{"Latin1Encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", true},
        ReaderCase{"Windows1252Encoding", "<?xml version=\"1.0\" encoding=\"Windows-1252\"?><a/>", true},
        ReaderCase{"Cp1252Encoding", "<?xml version=\"1.0\" encoding=\"CP1252\"?><a/>", true},
        ReaderCase{"NoEncoding", "<?xml version=\"1.0\"?>\n<a/>\n", true},
        ReaderCase{"WhitespaceBeforeTheRoot", "\n  <a/>", true},
        ReaderCase{"MarkupBoundNotBelowTheInput", "<a x='1'/>", true, With(&ParseOptions::MaxMarkupBytes, 10)},
        // A bound of the envelope's size takes a longer input of shorter
        // tags, long texts included.
        ReaderCase{"LongInputOfShortTagsUnderALargeBound", LongDocument(std::string(64 << 10, 'v').substr(10)), true,
                   With(&ParseOptions::MaxMarkupBytes, 64 << 10)}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A limit is the last count allowed: with MaxElements at 2, <a><b/><c/></a> fails at <c>, the
// third element. The order of the checks matters as much as the numbers, because a document over
// two limits, or over one limit and malformed as well, must raise the exception that expat's road
// meets first.
INSTANTIATE_TEST_SUITE_P(
    Budgets, PlainReader,
    testing::Values(ReaderCase{"Depth", "<a><b><c/></b></a>", true, With(&ParseOptions::MaxDepth, 2)},
                    ReaderCase{"Elements", "<a><b/><c/></a>", true, With(&ParseOptions::MaxElements, 2)},
                    ReaderCase{"Attributes", "<a x='1'><b y='2' z='3'/></a>", true,
                               With(&ParseOptions::MaxAttributes, 2)},
                    ReaderCase{"AttributesOnOneElement", "<a x='1' xmlns:p='urn:p' p:y='2'/>", true,
                               With(&ParseOptions::MaxAttributesPerElement, 1)},
                    ReaderCase{"DeclarationsBeforeTheirElement", "<a xmlns='urn:a' xmlns:p='urn:p'><b/></a>", true,
                               With(&ParseOptions::MaxNamespaceDeclarations, 1)},
                    // Both budgets go over at <b>: its declarations are reported first.
                    ReaderCase{"DeclarationsReportedBeforeTheirElement", "<a xmlns:p='urn:p'><b xmlns:q='urn:q'/></a>",
                               true, ParseOptions{.MaxElements = 1, .MaxNamespaceDeclarations = 1}},
                    // The budget is met first; the error after it is never reached.
                    ReaderCase{"BudgetBeforeALaterError", "<a><b/><c/></d>", true, With(&ParseOptions::MaxElements, 2)},
                    // Expat reports the tag's declarations before it finds the unbound
                    // prefix: the budget wins, and the reader must leave it to expat.
                    ReaderCase{"DeclarationBudgetInATagWithAnUnboundPrefix", "<p:a xmlns:x='urn:x' xmlns:y='urn:y'/>",
                               false, With(&ParseOptions::MaxNamespaceDeclarations, 1)}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

INSTANTIATE_TEST_SUITE_P(
    HandedToExpat, PlainReader,
    testing::Values(
        ReaderCase{"ByteOrderMark", "\xEF\xBB\xBF<a/>", false}, ReaderCase{"NonAsciiText", "<a>caf\xC3\xA9</a>", false},
        ReaderCase{"NonAsciiName", "<caf\xC3\xA9/>", false}, ReaderCase{"ControlByte", "<a>\x01</a>", false},
        ReaderCase{"NulByte", std::string("<a>\0</a>", 8), false},
        ReaderCase{"CarriageReturnInText", "<a>x\r\ny</a>", false},
        ReaderCase{"CarriageReturnInATag", "<a\r\nx='1'/>", false},
        ReaderCase{"ReferenceInText", "<a>x &amp; y</a>", false},
        ReaderCase{"ReferenceInAValue", "<a x='&lt;'/>", false}, ReaderCase{"BadReference", "<a>&bogus;</a>", false},
        ReaderCase{"TabInAValue", "<a x='1\t2'/>", false}, ReaderCase{"NewlineInAValue", "<a x='1\n2'/>", false},
        ReaderCase{"LessThanInAValue", "<a x='<'/>", false}, ReaderCase{"Comment", "<a><!-- c --></a>", false},
        ReaderCase{"CommentAfterTheRoot", "<a/><!-- c -->", false}, ReaderCase{"CData", "<a><![CDATA[x]]></a>", false},
        ReaderCase{"Doctype", "<!DOCTYPE a><a/>", false, ParseOptions{.ForbidDoctype = true}},
        ReaderCase{"InstructionInside", "<a><?pi x?></a>", false},
        ReaderCase{"InstructionBeforeTheRoot", "<?pi x?><a/>", false},
        ReaderCase{"DeclarationNotAtTheStart", " <?xml version='1.0'?><a/>", false},
        ReaderCase{"DeclarationWithoutVersion", "<?xml encoding='UTF-8'?><a/>", false},
        ReaderCase{"OtherVersion", "<?xml version='1.1'?><a/>", false},
        ReaderCase{"Utf16Declared", "<?xml version='1.0' encoding='UTF-16'?><a/>", false},
        ReaderCase{"UnknownEncoding", "<?xml version='1.0' encoding='latin1'?><a/>", false},
        ReaderCase{"BadStandalone", "<?xml version='1.0' standalone='maybe'?><a/>", false},
        ReaderCase{"CDataEndInText", "<a>x]]>y</a>", false}, ReaderCase{"UnboundElementPrefix", "<a><p:b/></a>", false},
        ReaderCase{"UnboundAttributePrefix", "<a p:x='1'/>", false},
        ReaderCase{"PrefixOutOfScope", "<a><b xmlns:p='urn:p'/><p:c/></a>", false},
        ReaderCase{"XmlPrefix", "<a xml:lang='fr'/>", false},
        ReaderCase{"XmlPrefixDeclared", "<a xmlns:xml='http://www.w3.org/XML/1998/namespace'/>", false},
        ReaderCase{"XmlnsPrefixDeclared", "<a xmlns:xmlns='urn:x'/>", false},
        ReaderCase{"XmlnsPrefixOnAnElement", "<xmlns:a/>", false},
        ReaderCase{"XmlNamespaceBound", "<a xmlns:p='http://www.w3.org/XML/1998/namespace'/>", false},
        ReaderCase{"XmlnsNamespaceBound", "<a xmlns='http://www.w3.org/2000/xmlns/'/>", false},
        ReaderCase{"PrefixUndeclared", "<a xmlns:p='urn:p'><b xmlns:p=''/></a>", false},
        ReaderCase{"DuplicateAttribute", "<a x='1' x='2'/>", false},
        ReaderCase{"DuplicateDeclaration", "<a xmlns:p='urn:1' xmlns:p='urn:2'/>", false},
        ReaderCase{"DuplicateExpandedName", "<a xmlns:p='urn:1' xmlns:q='urn:1' p:x='1' q:x='2'/>", false},
        ReaderCase{"NoSpaceBetweenAttributes", "<a x='1'y='2'/>", false},
        ReaderCase{"AttributeWithoutValue", "<a x/>", false}, ReaderCase{"UnquotedValue", "<a x=1/>", false},
        ReaderCase{"SpaceInsideEmptyTag", "<a/ >", false}, ReaderCase{"TwoColons", "<a:b:c xmlns:a='urn:a'/>", false},
        ReaderCase{"EmptyLocalName", "<a: xmlns:a='urn:a'/>", false},
        ReaderCase{"MismatchedEndTag", "<a><b></a></b>", false},
        ReaderCase{"EndTagOfAnotherPrefix", "<p:a xmlns:p='urn:p' xmlns:q='urn:p'></q:a>", false},
        ReaderCase{"Unclosed", "<a><b/>", false}, ReaderCase{"TextAfterTheRoot", "<a/>x", false},
        ReaderCase{"SecondRoot", "<a/><b/>", false}, ReaderCase{"TextBeforeTheRoot", "x<a/>", false},
        ReaderCase{"Empty", "", false}, ReaderCase{"WhitespaceOnly", " \n", false},
        ReaderCase{"ManyAttributes",
                   [] {
                       std::string tag = "<a";
                       for (int i = 0; i < 40; ++i) tag += " a" + std::to_string(i) + "='1'";
                       return tag + "/>";
                   }(),
                   false},
        ReaderCase{"MarkupBoundBelowTheInput", "<a x='1'/>", false, With(&ParseOptions::MaxMarkupBytes, 9)},
        // Under a large bound, a tag that reaches it is expat's to judge,
        // whether it refuses it or not.
        ReaderCase{"TagAsLongAsALargeBound", LongDocument(std::string((64 << 10) - 9, 'v')), false,
                   With(&ParseOptions::MaxMarkupBytes, 64 << 10)},
        ReaderCase{"TagLongerThanALargeBound", LongDocument(std::string(100000, 'v')), false,
                   With(&ParseOptions::MaxMarkupBytes, 64 << 10)},
        ReaderCase{"EndTagLongerThanALargeBound",
                   "<a>" + std::string(40000, 't') + "<b" + std::string(20000, 'b') + "></b" + std::string(20000, 'b') +
                       "   " + std::string(70000, ' ') + "></a>",
                   false, With(&ParseOptions::MaxMarkupBytes, 64 << 10)},
        // Under a small bound, any input longer than it.
        ReaderCase{"LongInputUnderASmallBound", LongDocument("v"), false,
                   With(&ParseOptions::MaxMarkupBytes, 16 << 10)}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace

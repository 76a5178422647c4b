#include "soap/OPToSOAPDomConv.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "base/Text.h"
#include "soap/DeclaredFault.h"
#include "soap/InvokeRegistry.h"
#include "soap/SOAPHeaders.h"
#include "xml/XMLDoc.h"

namespace {

using soap::TIntfParamEntry;
using soap::TInvContext;

// An interface of overloads and parameter kinds; registered on first use
// like a real contract (its namespace is then urn:TestIntf-ITest).
const soap::InterfaceDescription kITestDescription{
    "ITest",
    "TestIntf",
    soap::Guid::FromText("{11111111-2222-3333-0001-020304050607}"),
    nullptr,
    {
        /*0*/ {"SayHello", 0, soap::CallingConvention::StdCall, {}, &soap::kStringType, nullptr},
        /*1*/
        {"Echo",
         1,
         soap::CallingConvention::StdCall,
         {{"Text", soap::ParameterPassing::Const, &soap::kWideStringType}},
         &soap::kWideStringType,
         nullptr},
        /*2*/
        {"Echo",
         2,
         soap::CallingConvention::StdCall,
         {{"A", soap::ParameterPassing::Const, &soap::kWideStringType},
          {"B", soap::ParameterPassing::Const, &soap::kWideStringType}},
         &soap::kWideStringType,
         nullptr},
        /*3*/
        {"Ansi",
         3,
         soap::CallingConvention::StdCall,
         {{"Text", soap::ParameterPassing::Value, &soap::kStringType}},
         &soap::kStringType,
         nullptr},
        /*4*/ {"Dup", 4, soap::CallingConvention::StdCall, {}, nullptr, nullptr},
        /*5*/ {"DUP", 5, soap::CallingConvention::StdCall, {}, nullptr, nullptr},
        /*6*/
        {"Split",
         6,
         soap::CallingConvention::StdCall,
         {{"In", soap::ParameterPassing::Value, &soap::kWideStringType},
          {"Rest", soap::ParameterPassing::Out, &soap::kWideStringType}},
         nullptr,
         nullptr},
        /*7*/
        {"Join",
         7,
         soap::CallingConvention::StdCall,
         {{"Items", soap::ParameterPassing::Value, &soap::kWideStringArrayType}},
         &soap::kWideStringType,
         nullptr},
        /*8*/ {"GetPortTypeList", 8, soap::CallingConvention::StdCall, {}, &soap::kWideStringArrayType, nullptr},
    },
};

// The function-local static runs the lambda once, on the first call, so the interface is
// registered a single time however many tests ask for it. Later calls return the same object,
// which lets callers hold the reference.
const soap::TIntfMetaData& MetaData() {
    static const soap::TIntfMetaData metaData = [] {
        // No namespace is given here, so the derived one is used; the response cases rely on it
        // through kNS1. TypedMetaData passes its own namespace instead.
        soap::InvRegistry().AddInterfaceEntry(kITestDescription);
        return soap::MetaDataOf(kITestDescription);
    }();
    return metaData;
}

// Must stay above the case tables: objects in one source file are initialised from top to bottom,
// and those tables call Env, which reads this string while they are being built.
const std::string kEnvNs = "http://schemas.xmlsoap.org/soap/envelope/";
// The encodingStyle value that the cases accept. Adding a second URI after it makes the request
// fail, and the whole attribute text is then quoted in the message. The Envelope's attribute is
// judged once a Body is met: with a bad value, a message without a Body reads quietly, but one
// with an empty Body fails.
const std::string kEncNs = "http://schemas.xmlsoap.org/soap/encoding/";

// A request envelope around `inner`; `attrs` go on the Envelope tag.
std::string Env(const std::string& inner, const std::string& attrs = "") {
    // `attrs` is joined directly to the closing quote of the namespace value, so a caller's text
    // must begin with a space, as in " encodingStyle=...", or the tag is no longer well-formed.
    return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + kEnvNs + "\"" + attrs + ">" + inner + "</SOAP-ENV:Envelope>";
}
// Uses the SOAP-ENV prefix without declaring it, so the result parses only inside Env, which
// supplies the declaration.
std::string Body(const std::string& inner) { return "<SOAP-ENV:Body>" + inner + "</SOAP-ENV:Body>"; }
// The smallest call that succeeds. Its namespace, urn:x, differs from the registered one and index
// 0 is still expected, so these cases also show that the method's namespace plays no part in the
// choice.
const std::string kCall = Body("<m:SayHello xmlns:m=\"urn:x\"/>");
// A header entry that must be understood and that nothing handles, so reading it raises the
// MustUnderstand fault. Rows place it before or after the Body to show which failure comes first.
// If an entry has an href that resolves, the flag of the element it points to decides, not the
// flag on the entry itself.
const std::string kMandatory =
    "<SOAP-ENV:Header><h:Auth xmlns:h=\"urn:h\" SOAP-ENV:mustUnderstand=\"1\"/></SOAP-ENV:Header>";

// Flattens the ways a read can end into values that a test can compare. MethodIndex stays -1 both
// when the request names no method and when an exception ends the read, so look at ClassName
// first.
struct ReadOutcome {
    int MethodIndex = -1;
    std::string ClassName;  // empty: no exception
    std::string Message;    // 8-bit text
    std::string FaultCode;
    TInvContext Context;
};

ReadOutcome Read(const std::string& body,
                 soap::TSOAPConvertOptions options = soap::soSendMultiRefObj | soap::soTryAllSchema) {
    soap::TOPToSoapDomConvert converter(options);
    ReadOutcome outcome;
    try {
        soap::TRequestCall call = converter.MsgToInvContext(body, MetaData());
        if (call.MethodIndex) outcome.MethodIndex = static_cast<int>(*call.MethodIndex);
        outcome.Context = std::move(call.Context);
        EXPECT_TRUE(call.Headers.Inbound().empty());
    } catch (const soap::ERemotableException& e) {
        outcome.ClassName = std::string(e.ClassName());
        outcome.Message = e.Message();
        outcome.FaultCode = e.FaultCode();
    } catch (const base::Exception& e) {
        outcome.ClassName = std::string(e.ClassName());
        outcome.Message = e.Message();
    }
    return outcome;
}

// One request and how its reading must end. A row describes either a method choice, with ClassName
// empty, or an exception.
struct ReadCase {
    const char* Name;
    // The complete message text, including the Envelope where there is one. TypedReadCase uses the
    // same name for the content of the Body element alone.
    std::string Body;
    // Overloads are told apart by the number of child elements: Echo with one child gives 1, with
    // two gives 2, and with none it raises because neither count fits. A name with a single
    // candidate is taken whatever the count, so an empty Split still gives 6. Dup and DUP match
    // the same name with the same count, so neither can be chosen and the call is refused.
    int MethodIndex;        // -1: names no method (compared when nothing is raised)
    const char* ClassName;  // "" : read without an exception
    // Null means the text is not compared. The rows for parse errors use it, since they pin only
    // the exception class.
    const char* Message;    // UTF-8 literal
};

// These texts are UTF-8, as the source is, while the exceptions carry Windows-1252; the test
// converts them before comparing. "ê" is two bytes here and one byte in the message.
const char* kBad = "Requête SOAP incorrecte";
// The name is quoted as the request spelled it, not as the interface declares it: the row that
// sends <dup/> expects 'dup' in its message, although the methods are Dup and DUP.
const char* kNoSuchSayHi = "Aucune méthode nommée 'SayHi' n'est supportée par l'interface 'ITest'";
const char* kTwoBodies = "Plusieurs éléments de corps ne sont pas pris en charge";
// Names the entry by its local name: kMandatory sends h:Auth and the message says Auth.
const char* kHeaderAuth = "L'en-tête soap Auth n'a pu être géré car l'attribut 'mustUnderstand' est à True";

// Where a row holds both an index and an exception class, the index is not compared. The Truncated
// row keeps 60 characters: 35 reach the opening quote of the namespace value and the other 25 end
// inside the URI, so the text stops in the middle of the Envelope tag. The rows about order put
// two failures in one message, and the one that stands first in the document must be raised. Row
// names become test names, so a new row needs a name of its own.
const ReadCase kReadCases[] = {
    // Method selection.
    {"Plain", Env(kCall), 0, "", ""},
    {"SmallLetters", Env(Body("<sayhello/>")), 0, "", ""},
    {"Capitals", Env(Body("<SAYHELLO xmlns=\"urn:other\"/>")), 0, "", ""},
    {"ChildrenIgnored", Env(Body("<SayHello><a>1</a><b/></SayHello>")), 0, "", ""},
    {"OnlyFirstBodyChildCounts", Env(Body("<SayHello/><Unknown/>")), 0, "", ""},
    {"WhitespaceAndCommentsBetween", Env("\n  <SOAP-ENV:Body>\n  <!-- c -->\n <SayHello/>\n </SOAP-ENV:Body>\n"), 0, "",
     ""},
    {"UnknownMethod", Env(Body("<SayHi/>")), -1, "ESOAPDomConvertError", kNoSuchSayHi},
    {"UnknownMethodAfterOtherBodyChild", Env(Body("<SayHi/><SayHello/>")), -1, "ESOAPDomConvertError", kNoSuchSayHi},
    {"TwoCandidatesSameCount", Env(Body("<dup/>")), -1, "ESOAPDomConvertError",
     "Aucune méthode nommée 'dup' n'est supportée par l'interface 'ITest'"},
    {"OverloadByChildCount1", Env(Body("<Echo><Text>x</Text></Echo>")), 1, "", ""},
    {"OverloadByChildCount2", Env(Body("<Echo><A/><B/></Echo>")), 2, "", ""},
    {"OverloadNoCountMatches", Env(Body("<Echo/>")), -1, "ESOAPDomConvertError",
     "Aucune méthode nommée 'Echo' n'est supportée par l'interface 'ITest'"},
    {"OutParameterCountsAsPresent", Env(Body("<Split><In>x</In></Split>")), 6, "", ""},
    {"SingleCandidateWhateverTheCount", Env(Body("<Split/>")), 6, "", ""},

    // Requests that name no method are read without complaint.
    {"NoBody", Env("<SOAP-ENV:Header/>"), -1, "", ""},
    {"EmptyBody", Env(Body("")), -1, "", ""},
    {"BodyWithTextOnly", Env(Body("text<!-- c -->")), -1, "", ""},
    {"EnvelopeWithCommentOnly", Env("<!-- c -->"), -1, "", ""},

    // The Envelope.
    {"OtherPrefix", "<soap:Envelope xmlns:soap=\"" + kEnvNs + "\"><soap:Body><SayHello/></soap:Body></soap:Envelope>",
     0, "", ""},
    {"DefaultNamespace", "<Envelope xmlns=\"" + kEnvNs + "\"><Body><SayHello xmlns=\"\"/></Body></Envelope>", 0, "",
     ""},
    {"Soap12Namespace",
     "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body><SayHello/></e:Body></e:Envelope>", -1,
     "ESOAPDomConvertError", kBad},
    {"NoNamespace", "<Envelope><Body><SayHello/></Body></Envelope>", -1, "ESOAPDomConvertError", kBad},
    {"EnvelopeInSmallLetters", "<e:envelope xmlns:e=\"" + kEnvNs + "\"><e:Body><SayHello/></e:Body></e:envelope>", -1,
     "ESOAPDomConvertError", kBad},
    {"OtherDocumentElement", "<e:Body xmlns:e=\"" + kEnvNs + "\"><SayHello/></e:Body>", -1, "ESOAPDomConvertError",
     kBad},
    {"EmptyEnvelope", Env(""), -1, "ESOAPDomConvertError", kBad},
    {"WhitespaceOnlyEnvelope", Env("  \n "), -1, "ESOAPDomConvertError", kBad},
    {"HeaderAndBodyByLocalNameOnly", Env("<x:Body xmlns:x=\"urn:any\"><SayHello/></x:Body>"), 0, "", ""},
    {"OtherEnvelopeChildrenIgnored", Env("<Trailer/>" + kCall + "<Trailer/>"), 0, "", ""},
    {"TwoBodies", Env(kCall + kCall), 0, "ESOAPDomConvertError", kTwoBodies},
    {"SecondBodyEmpty", Env(kCall + Body("")), 0, "ESOAPDomConvertError", kTwoBodies},

    // encodingStyle.
    {"EncodingStyleSoap11OnEnvelope", Env(kCall, " SOAP-ENV:encodingStyle=\"" + kEncNs + "\""), 0, "", ""},
    {"EncodingStyleOtherOnEnvelope", Env(kCall, " SOAP-ENV:encodingStyle=\"urn:other\""), -1, "ESOAPDomConvertError",
     "EncodingStyle urn:other SOAP non pris en charge"},
    {"EncodingStyleTwoUris", Env(kCall, " SOAP-ENV:encodingStyle=\"" + kEncNs + " urn:other\""), -1,
     "ESOAPDomConvertError",
     "EncodingStyle http://schemas.xmlsoap.org/soap/encoding/ urn:other SOAP non pris en charge"},
    {"EncodingStyleOnEnvelopeWithoutBody", Env("<SOAP-ENV:Header/>", " SOAP-ENV:encodingStyle=\"urn:other\""), -1, "",
     ""},
    {"EncodingStyleOnEnvelopeEmptyBody", Env(Body(""), " SOAP-ENV:encodingStyle=\"urn:other\""), -1,
     "ESOAPDomConvertError", "EncodingStyle urn:other SOAP non pris en charge"},
    {"EncodingStyleOnBodyNeverTested",
     Env("<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"urn:other\"><SayHello/></SOAP-ENV:Body>"), 0, "", ""},
    {"EncodingStyleWithoutNamespaceIgnored", Env(kCall, " encodingStyle=\"urn:other\""), 0, "", ""},
    {"EncodingStyleOnMethod", Env(Body("<SayHello SOAP-ENV:encodingStyle=\"urn:m\"/>")), -1, "ESOAPDomConvertError",
     "EncodingStyle urn:m SOAP non pris en charge"},
    {"EncodingStyleOnParameter", Env(Body("<Echo><Text SOAP-ENV:encodingStyle=\"urn:p\">x</Text></Echo>")), -1,
     "ESOAPDomConvertError", "EncodingStyle urn:p SOAP non pris en charge"},

    // Header entries.
    {"MustUnderstandOne", Env(kMandatory + kCall), -1, "ERemotableException", kHeaderAuth},
    {"MustUnderstandTrueSmall",
     Env("<SOAP-ENV:Header><Auth SOAP-ENV:mustUnderstand=\"true\"/></SOAP-ENV:Header>" + kCall), -1,
     "ERemotableException", kHeaderAuth},
    {"MustUnderstandTrueCapitals",
     Env("<SOAP-ENV:Header><Auth SOAP-ENV:mustUnderstand=\"TRUE\"/></SOAP-ENV:Header>" + kCall), -1,
     "ERemotableException", kHeaderAuth},
    {"MustUnderstandZero",
     Env("<SOAP-ENV:Header><Auth SOAP-ENV:mustUnderstand=\"0\"/><Two/></SOAP-ENV:Header>" + kCall), 0, "", ""},
    {"MustUnderstandWithoutNamespace", Env("<SOAP-ENV:Header><Auth mustUnderstand=\"1\"/></SOAP-ENV:Header>" + kCall),
     0, "", ""},
    {"HeaderAfterBodyStillRead", Env(kCall + kMandatory), 0, "ERemotableException", kHeaderAuth},
    {"TwoHeadersAccepted", Env("<SOAP-ENV:Header><A/></SOAP-ENV:Header>" + kCall + "<SOAP-ENV:Header/>"), 0, "", ""},
    {"HrefReplacesEntry",
     Env("<SOAP-ENV:Header><Ref href=\"#r1\"/></SOAP-ENV:Header>" + kCall +
         "<Auth id=\"r1\" SOAP-ENV:mustUnderstand=\"1\"/>"),
     -1, "ERemotableException", kHeaderAuth},
    {"HrefToOptionalElement",
     Env("<SOAP-ENV:Header><Ref href=\"#r1\" SOAP-ENV:mustUnderstand=\"1\"/></SOAP-ENV:Header>" + kCall +
         "<Auth id=\"r1\"/>"),
     0, "", ""},
    {"HrefToNothingKeepsEntry",
     Env("<SOAP-ENV:Header><Auth href=\"#none\" SOAP-ENV:mustUnderstand=\"1\"/></SOAP-ENV:Header>" + kCall), -1,
     "ERemotableException", kHeaderAuth},

    // The first failure in document order wins.
    {"HeaderBeforeSecondBody", Env(kCall + kMandatory + kCall), 0, "ERemotableException", kHeaderAuth},
    {"SecondBodyBeforeHeader", Env(kCall + kCall + kMandatory), 0, "ESOAPDomConvertError", kTwoBodies},
    {"BadMethodBeforeLaterHeader", Env(Body("<SayHi/>") + kMandatory), -1, "ESOAPDomConvertError", kNoSuchSayHi},

    // Bodies that cannot be read as a SOAP message at all.
    {"Empty", "", -1, "EDOMParseError", nullptr},
    {"NotXml", "hello", -1, "EDOMParseError", nullptr},
    {"Truncated", Env(kCall).substr(0, 60), -1, "EDOMParseError", nullptr},
    {"Doctype", "<!DOCTYPE x [<!ENTITY a \"b\">]>" + Env(kCall), -1, "ESOAPDomConvertError",
     "Requête SOAP incorrecte : un message SOAP ne doit pas contenir de déclaration de type de document"},
};

// Adds nothing to the googletest base; it ties the suite name to the row type, so that GetParam
// returns a ReadCase.
class RequestReading : public ::testing::TestWithParam<ReadCase> {};

// The checks use EXPECT and not ASSERT, so a row that raises the wrong exception also shows its
// message and fault code in the same run.
TEST_P(RequestReading, ChoosesTheMethodOrRaisesTheFirstFault) {
    const ReadCase& c = GetParam();
    ReadOutcome outcome = Read(c.Body);
    EXPECT_EQ(outcome.ClassName, c.ClassName);
    if (c.Message) {
        // The expected text is converted rather than the actual one, so the comparison is made on
        // the bytes the exception really carries.
        EXPECT_EQ(outcome.Message, base::Utf8ToCp1252(c.Message));
    }
    if (outcome.ClassName == "ERemotableException") {
        // The header rows are the ones that end in this class, so a single expected code is
        // enough. ESOAPDomConvertError rows are checked by class and message.
        EXPECT_EQ(outcome.FaultCode, "MustUnderstand");
    }
    // A fault ends the call: which method was chosen before it does not matter.
    if (outcome.ClassName.empty()) {
        EXPECT_EQ(outcome.MethodIndex, c.MethodIndex);
    }
}

// The lambda names each test after its row instead of its position, so inserting a row does not
// rename the others. googletest requires these names to be unique and made of letters, digits and
// underscores, so spaces or punctuation in Name would stop the suite from running.
INSTANTIATE_TEST_SUITE_P(Cases, RequestReading, ::testing::ValuesIn(kReadCases),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

// Tests the limit from both sides: a document exactly as deep as allowed is read, and one level
// more is refused with a converter error, not a parse error.
TEST(RequestReadingDepth, NestingIsBoundedBeforeTheTreeIsWalked) {
    // Envelope, Body and SayHello are three levels; its children fill the rest.
    auto nested = [](std::size_t total) {
        std::string open, close;
        // Starting at 3 accounts for the three outer elements. A total of 5 adds two nested <a>
        // elements, giving a depth of exactly 5.
        for (std::size_t i = 3; i < total; ++i) {
            open += "<a>";
            close += "</a>";
        }
        return Env(Body("<SayHello>" + open + close + "</SayHello>"));
    };
    // The limit itself is still allowed, and the nested content does not disturb the choice of
    // SayHello.
    ReadOutcome atLimit = Read(nested(soap::kMaxRequestDepth));
    EXPECT_EQ(atLimit.ClassName, "");
    EXPECT_EQ(atLimit.MethodIndex, 0);

    // One element deeper is enough to be refused. The expected message spells the limit out as
    // 1000, so changing kMaxRequestDepth means changing that text too.
    ReadOutcome beyond = Read(nested(soap::kMaxRequestDepth + 1));
    EXPECT_EQ(beyond.ClassName, "ESOAPDomConvertError");
    EXPECT_EQ(beyond.Message,
              base::Utf8ToCp1252("Requête SOAP incorrecte : plus de 1000 niveaux d'éléments imbriqués"));
}

TEST(RequestReadingParse, ParseErrorCarriesLineAndSource) {
    ReadOutcome outcome = Read("<a>\n<b></a>");
    ASSERT_EQ(outcome.ClassName, "EDOMParseError");
    // Searches for the tail instead of comparing the whole message, because the parser's own
    // description of the error comes before it and is not pinned here.
    EXPECT_NE(outcome.Message.find("\r\nLigne: 2\r\n<b></a>"), std::string::npos) << outcome.Message;
}

// The same request as the Plain case, in another encoding, must choose the same method.
TEST(RequestReadingParse, Utf16WithByteOrderMarkIsRead) {
    std::string utf8 = Env(kCall);
    // FF FE is the byte order mark of little-endian UTF-16, so in each pair that follows the low
    // byte has to come first.
    std::string utf16 = "\xFF\xFE";
    // Widening byte by byte is correct only because the request is plain ASCII: '<' becomes 3C 00.
    // A character beyond ASCII takes several bytes in UTF-8 and would be split into wrong code
    // units.
    for (char c : utf8) {
        utf16 += c;
        // Added as a char on purpose: appending a string literal holding a zero would add nothing,
        // since the literal would be taken to end there.
        utf16 += '\0';
    }
    ReadOutcome outcome = Read(utf16);
    EXPECT_EQ(outcome.ClassName, "") << outcome.Message;
    EXPECT_EQ(outcome.MethodIndex, 0);
}

// Parameters: wide strings take the text as UTF-8, 8-bit strings through the
// code page; names match in any letter case; nil reads as empty.
struct ParamCase {
    const char* Name;
    std::string Body;
    int MethodIndex;
    // Tells an empty value from one that was never given: nil yields an empty string, while a
    // parameter missing from the request leaves std::monostate.
    soap::CallValue Expected;
};

// The same character ends up as different bytes depending on the declared type. "á" stays two
// UTF-8 bytes for Echo's wide string, but becomes the single byte E1 for Ansi's 8-bit string,
// where "€" becomes 80. A nil element gives an empty string even though it contains "x", and
// nil="false" leaves the content in force. In MissingParameter one child is enough to select
// overload 1, although its name matches no parameter.
const ParamCase kParamCases[] = {
    {"WideKeepsUtf8", Env(Body("<Echo><text>Olá &amp; ü</text></Echo>")), 1, std::string("Olá & ü")},
    {"AnsiThroughCodePage", Env(Body("<Ansi><Text>Olá €</Text></Ansi>")), 3, std::string("Ol\xE1 \x80")},
    {"Nil2001",
     Env(Body("<Echo><Text xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" i:nil=\"true\">x</Text></Echo>")), 1,
     std::string()},
    {"Nil1999WithTryAllSchema",
     Env(Body("<Echo><Text xmlns:i=\"http://www.w3.org/1999/XMLSchema-instance\" i:nil=\"1\">x</Text></Echo>")), 1,
     std::string()},
    {"NilFalse",
     Env(Body("<Echo><Text xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" i:nil=\"false\">x</Text></Echo>")), 1,
     std::string("x")},
    {"MissingParameter", Env(Body("<Echo><Other>x</Other></Echo>")), 1, std::monostate{}},
    {"ArrayParameter", Env(Body("<Join><Items><item>a</item><item>b</item></Items></Join>")), 7,
     std::vector<std::string>{"a", "b"}},
};

// Separate from RequestReading because its rows have another type, and a googletest fixture takes
// one parameter type.
class ParameterReading : public ::testing::TestWithParam<ParamCase> {};

// Uses ASSERT for the steps that come first: after a failed read or a wrong overload, the argument
// compared at the end would say nothing useful.
TEST_P(ParameterReading, FillsTheContext) {
    const ParamCase& c = GetParam();
    ReadOutcome outcome = Read(c.Body);
    ASSERT_EQ(outcome.ClassName, "") << outcome.Message;
    ASSERT_EQ(outcome.MethodIndex, c.MethodIndex);
    // Keeps Arg(0) from being asked for when the context holds no arguments.
    ASSERT_GE(outcome.Context.ArgCount(), 1u);
    EXPECT_EQ(outcome.Context.Arg(0), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParameterReading, ::testing::ValuesIn(kParamCases),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

// The same nil mark as in the table's 1999 case, but read without soTryAllSchema. The attribute of
// the older schema namespace is then not honoured, and the content "x" is read as an ordinary
// value.
TEST(ParameterReadingSchemas, DraftNilOnlyWithTryAllSchema) {
    ReadOutcome outcome = Read(
        Env(Body("<Echo><Text xmlns:i=\"http://www.w3.org/1999/XMLSchema-instance\" i:nil=\"true\">x</Text></Echo>")),
        soap::soSendMultiRefObj);
    // Stops here if the method was not found, since the context would then have no argument worth
    // comparing.
    ASSERT_EQ(outcome.MethodIndex, 1);
    EXPECT_EQ(outcome.Context.Arg(0), soap::CallValue(std::string("x")));
}

// --- Writing -----------------------------------------------------------------

const std::string kDeclaration = "<?xml version=\"1.0\"?>\n";
// The declarations and their order are part of the expected text, because responses are compared
// as strings and not as parsed XML.
const std::string kEnvelopeOpen =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">";
// RPC responses name the encoding on the Body. Faults are written with the same Envelope tag but a
// bare Body, so the fault tests do not use this constant.
const std::string kRpcBodyOpen = "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";
// Closes the Body and the Envelope together, so an expected text is always an opening, a wrapper
// and this.
const std::string kClose = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

// Writes a response whose only content is the result, with no arguments set in the context.
// `result` is taken by value and moved in, so table rows are copied at the call and stay
// unchanged.
std::string Respond(std::size_t methodIndex, soap::CallValue result,
                    soap::TSOAPConvertOptions options = soap::soSendMultiRefObj | soap::soTryAllSchema) {
    soap::TOPToSoapDomConvert converter(options);
    TInvContext context;
    context.Result() = std::move(result);
    base::ByteBuffer response;
    converter.MakeResponse(MetaData(), methodIndex, {}, context, response);
    return response.Bytes();
}

// One result and the element it must be written as. The kind of value in Result has to suit the
// return type of the method at MethodIndex.
struct ResponseCase {
    const char* Name;
    std::size_t MethodIndex;
    soap::CallValue Result;
    std::string Wrapper;  // the response element, as written
};

// Begins with a space so that it can follow an element name directly. The URI is the one derived
// when MetaData registers the interface without a namespace.
const std::string kNS1 = " xmlns:NS1=\"urn:TestIntf-ITest\"";
// Breaks off inside the arrayType attribute, just after the bracket. Each case adds the size and
// closes the attribute itself: "3]\">" for three items, or "0]\"/>" for an empty array.
const std::string kArray = "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[";

// The 8-bit results hold Windows-1252 bytes and are expected as UTF-8: E9 goes out as "é" and 80
// as "€". The wide result is already UTF-8 and goes out unchanged. A procedure gets an empty
// response element with no return inside. An array result that was never set is written exactly
// like an empty one, with size 0 and not as nil.
const ResponseCase kResponseCases[] = {
    {"String", 0, std::string("Hello World!"),
     "<NS1:SayHelloResponse" + kNS1 + "><return xsi:type=\"xsd:string\">Hello World!</return></NS1:SayHelloResponse>"},
    {"AnsiEscapedAndUtf8", 0, std::string("Caf\xE9 & <b> \x80"),
     "<NS1:SayHelloResponse" + kNS1 +
         "><return xsi:type=\"xsd:string\">Café &amp; &lt;b&gt; €</return></NS1:SayHelloResponse>"},
    {"WideAsIs", 1, std::string("Olá"),
     "<NS1:EchoResponse" + kNS1 + "><return xsi:type=\"xsd:string\">Olá</return></NS1:EchoResponse>"},
    {"EmptyString", 0, std::string(),
     "<NS1:SayHelloResponse" + kNS1 + "><return xsi:type=\"xsd:string\"/></NS1:SayHelloResponse>"},
    {"Procedure", 4, std::monostate{}, "<NS1:DupResponse" + kNS1 + "/>"},
    {"Array", 8, std::vector<std::string>{"InquireSoap", "IWSDLPublish", "I<&>é"},
     "<NS1:GetPortTypeListResponse" + kNS1 + ">" + kArray +
         "3]\"><item>InquireSoap</item><item>IWSDLPublish</item><item>I&lt;&amp;&gt;é</item></return>"
         "</NS1:GetPortTypeListResponse>"},
    {"EmptyArray", 8, std::vector<std::string>{},
     "<NS1:GetPortTypeListResponse" + kNS1 + ">" + kArray + "0]\"/></NS1:GetPortTypeListResponse>"},
    {"ArrayNeverSet", 8, std::monostate{},
     "<NS1:GetPortTypeListResponse" + kNS1 + ">" + kArray + "0]\"/></NS1:GetPortTypeListResponse>"},
};

// Carries one ResponseCase for each test; the converter itself is created inside Respond.
class ResponseWriting : public ::testing::TestWithParam<ResponseCase> {};

// Compares the whole output, so a change in attribute order, spacing or prefix numbering fails
// even if the XML means the same.
TEST_P(ResponseWriting, WritesTheEnvelope) {
    const ResponseCase& c = GetParam();
    EXPECT_EQ(Respond(c.MethodIndex, c.Result), kDeclaration + kEnvelopeOpen + kRpcBodyOpen + c.Wrapper + kClose);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResponseWriting, ::testing::ValuesIn(kResponseCases),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

// Spells out the Envelope tag instead of using kEnvelopeOpen because the SOAP-ENC declaration has
// to be gone too, along with the Body's encodingStyle. The xsi:type on the value remains.
TEST(ResponseWritingStyle, DocumentStyleDropsTheEncoding) {
    std::string got = Respond(0, std::string("x"), soap::soDocument);
    EXPECT_EQ(got, kDeclaration +
                       "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>"
                       "<NS1:SayHelloResponse" +
                       kNS1 + "><return xsi:type=\"xsd:string\">x</return></NS1:SayHelloResponse>" + kClose);
}

// Takes the exception by reference to the base class, so its real type survives the call.
// MakeFault must recover that type: a remotable exception passed through here is still expected to
// give its own code and detail.
std::string Fault(const base::Exception& e) {
    soap::TOPToSoapDomConvert converter(soap::soSendMultiRefObj | soap::soTryAllSchema);
    base::ByteBuffer response;
    converter.MakeFault(e, response);
    return response.Bytes();
}

// An exception without a fault code of its own gets the Server code, an empty faultactor and no
// detail. In the message, CR is written as &#13; because an XML parser would otherwise turn CR LF
// into a single LF; the LF itself goes out as it is.
TEST(FaultWriting, OrdinaryExceptionIsAServerFault) {
    EXPECT_EQ(Fault(base::Exception(base::Utf8ToCp1252("Requête & <incorrecte>\r\nLigne: 1"))),
              kDeclaration + kEnvelopeOpen +
                  "<SOAP-ENV:Body><SOAP-ENV:Fault><faultactor/><faultcode>SOAP-ENV:Server</faultcode>"
                  "<faultstring>Requête &amp; &lt;incorrecte&gt;&#13;\nLigne: 1</faultstring></SOAP-ENV:Fault>" +
                  kClose);
}

// Unlike an ordinary exception, this one chooses the code that follows the SOAP-ENV prefix, and
// adds a detail element naming its class.
TEST(FaultWriting, RemotableExceptionCarriesCodeActorAndDetail) {
    // Built once because both faults below must carry the same detail, although their code, actor
    // and message differ.
    const std::string detail =
        "<detail><NS1:ERemotableException xmlns:NS1=\"urn:InvokeRegistry\" xsi:type=\"NS1:ERemotableException\"/>"
        "</detail>";
    EXPECT_EQ(Fault(soap::ERemotableException(base::Utf8ToCp1252("L'en-tête soap Auth"), "MustUnderstand")),
              kDeclaration + kEnvelopeOpen +
                  "<SOAP-ENV:Body><SOAP-ENV:Fault><faultactor/><faultcode>SOAP-ENV:MustUnderstand</faultcode>"
                  "<faultstring>L'en-tête soap Auth</faultstring>" +
                  detail + "</SOAP-ENV:Fault>" + kClose);
    // The class is named the same way again, and the process-wide registry
    // is left as it was: a later request's types table must not grow.
    EXPECT_EQ(Fault(soap::ERemotableException("m", "Client", base::Utf8ToCp1252("acteur é"))),
              kDeclaration + kEnvelopeOpen +
                  "<SOAP-ENV:Body><SOAP-ENV:Fault><faultactor>acteur é</faultactor>"
                  "<faultcode>SOAP-ENV:Client</faultcode><faultstring>m</faultstring>" +
                  detail + "</SOAP-ENV:Fault>" + kClose);
    // Counts entries by the address of the type record, so entries other tests have registered for
    // their own types do not matter. The total must still be zero after two faults, which shows
    // that writing the detail adds no lasting entry.
    int registrations = 0;
    for (const soap::TRemRegEntry& entry : soap::RemTypeRegistry().Entries())
        if (entry.ClassType == &soap::kRemotableExceptionType) {
            ++registrations;
            EXPECT_EQ(entry.URI, "urn:InvokeRegistry");
            EXPECT_EQ(entry.Name, "ERemotableException");
        }
    EXPECT_EQ(registrations, 0);
}

// Writing twice with one converter into one buffer must give twice the length: the second fault
// goes after the first instead of replacing it, and nothing from the first call changes what the
// second writes. A caller that wants a single message has to supply an empty buffer.
TEST(FaultWriting, AppendsToTheStream) {
    soap::TOPToSoapDomConvert converter;
    base::ByteBuffer response;
    converter.MakeFault(base::Exception("a"), response);
    const std::size_t first = response.Bytes().size();
    converter.MakeFault(base::Exception("a"), response);
    EXPECT_EQ(response.Bytes().size(), 2 * first);
}

// Holds three stages of one message, because what is sent and what a client gets back can differ
// from the original.
struct FixedCase {
    const char* Name;
    std::string Message;   // 8-bit text
    std::string Escaped;   // as it goes out, UTF-8
    // Equals Message except where characters had to be replaced: 01 and 1F, which XML 1.0 cannot
    // carry, come back as '?'.
    std::string ReadBack;  // the faultstring a client parses out of it
};

// The Accented and OutsideTheCodePage messages are given in UTF-8 and go out byte for byte, with
// no step through Windows-1252; CE A9 is a letter that code page lacks. In ControlCharacters the
// literal is split after \x01 because a hex escape takes as many hex digits as follow, so an
// adjoining "b" would become part of it. The length 9 counts a, 01, b, tab, c, CR, LF, d and 1F.
const FixedCase kFixedCases[] = {
    {"Plain", "Erreur de lecture du flux", "Erreur de lecture du flux", "Erreur de lecture du flux"},
    {"Markup", "'a&b' <c> \"d\" ]]>", "'a&amp;b' &lt;c&gt; \"d\" ]]&gt;", "'a&b' <c> \"d\" ]]>"},
    {"Accented", "Aucune interface recensée", "Aucune interface recensée", "Aucune interface recensée"},
    {"OutsideTheCodePage", "Say\xCE\xA9", "Say\xCE\xA9", "Say\xCE\xA9"},
    // A CR goes out as a reference, so that the client reads it back.
    {"ControlCharacters",
     std::string("a\x01"
                 "b\tc\r\nd\x1F",
                 9),
     "a?b\tc&#13;\nd?", "a?b\tc\r\nd?"},
};

// Exercises a free function and not the converter, so it needs neither metadata nor options.
class FixedTextFaultText : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedTextFaultText, IsOneFixedRunAroundTheMessage) {
    const FixedCase& c = GetParam();
    const std::string got = soap::FixedTextFault(c.Message);
    EXPECT_EQ(got,
              "<?xml version=\"1.0\" encoding='UTF-8'?> <SOAP-ENV:Envelope "
              "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" ><SOAP-ENV:Body> <SOAP-ENV:Fault> "
              "<faultcode>SOAP-ENV:Server</faultcode><faultstring>" +
                  c.Escaped + "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>");
    // Whatever the message, the text stays a well-formed document that
    // carries it back.
    std::unique_ptr<xml::Document> parsed = xml::Document::Parse(got);
    const xml::Node* fault = parsed->DocumentElement()->FirstChildElement()->FirstChildElement();
    ASSERT_EQ(fault->ChildElementCount(), 2u);
    EXPECT_EQ((*std::next(fault->ChildNodes().begin()))->Text(), c.ReadBack);
}

// Names each test after its row, as the other suites do.
INSTANTIATE_TEST_SUITE_P(Cases, FixedTextFaultText, ::testing::ValuesIn(kFixedCases),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

// --- Typed values: objects, arrays of every rank, the XML Schema scalars --

namespace typed {

// Declared ahead because kPointArrayType takes the address of kPointType before that record is
// defined. Without `extern` a const at this level would be a definition and need its initialiser
// here.
extern const soap::TypeRecord kPointType;
extern const soap::TypeRecord kPathType;
// The third field points to the element's record, which is how an array of any depth is described.
// Only the address is taken, so the element's record need not be initialised yet.
const soap::TypeRecord kPointArrayType{"TPointArray", soap::tkDynArray, &kPointType, "TypedIntf"};
// One row of the grid. kGridType is an array of these, which gives it two dimensions with strings
// at the bottom.
const soap::TypeRecord kRowType{"TRow", soap::tkDynArray, &soap::kWideStringType, "TypedIntf"};
const soap::TypeRecord kGridType{"TGrid", soap::tkDynArray, &kRowType, "TypedIntf"};
// The order here fixes the order of values in a CompoundValue: index 0 is X and index 1 is Label.
// Requests may send the members in another order or letter case, but the values are stored in this
// one.
const soap::MemberRecord kPointMembers[] = {{"X", &soap::kIntegerType}, {"Label", &soap::kWideStringType}};
const soap::TypeRecord kPointType{"TPoint", soap::tkClass, nullptr, "TypedIntf", kPointMembers};
// Path holds one point directly and more through an array, so references, sharing and nesting can
// all be tested with a single parameter.
const soap::MemberRecord kPathMembers[] = {{"Start", &kPointType}, {"Points", &kPointArrayType}};
const soap::TypeRecord kPathType{"TPath", soap::tkClass, nullptr, "TypedIntf", kPathMembers};

// Path and Grid take and return the same type, so reading and writing can be tested with one
// method each. In Scalars the arguments count from 0, which makes Flag number 3; it is an out
// parameter, so it is expected in responses and left out of requests.
const soap::InterfaceDescription kTypedDescription{
    "ITyped",
    "TypedIntf",
    soap::Guid::FromText("{22222222-3333-4444-0001-020304050607}"),
    nullptr,
    {
        /*0*/ {"Path",
               0,
               soap::CallingConvention::StdCall,
               {{"In", soap::ParameterPassing::Value, &kPathType}},
               &kPathType,
               nullptr},
        /*1*/
        {"Grid",
         1,
         soap::CallingConvention::StdCall,
         {{"In", soap::ParameterPassing::Value, &kGridType}},
         &kGridType,
         nullptr},
        /*2*/
        {"Scalars",
         2,
         soap::CallingConvention::StdCall,
         {{"F", soap::ParameterPassing::Value, &soap::kSingleType},
          {"D", soap::ParameterPassing::Value, &soap::kDateTimeType},
          {"B", soap::ParameterPassing::Value, &soap::kBase64BinaryType},
          {"Flag", soap::ParameterPassing::Out, &soap::kBooleanType}},
         &soap::kDecimalType,
         nullptr},
    },
};

// Registers the types before the interface that uses them, once per process. The URIs given here
// reappear in the expected output: urn:typed as NS2 on the objects, and urn:typed-service as NS1
// on the response element.
const soap::TIntfMetaData& TypedMetaData() {
    static const soap::TIntfMetaData metaData = [] {
        // Covers the schema scalars that Scalars uses, so that they are registered before the
        // interface is.
        soap::RegisterXSValueTypes();
        soap::RemTypeRegistry().RegisterXSInfo(kPointType, "urn:typed", "TPoint");
        soap::RemTypeRegistry().RegisterXSInfo(kPathType, "urn:typed", "TPath");
        soap::RemTypeRegistry().RegisterXSInfo(kPointArrayType, "urn:typed", "TPointArray");
        soap::RemTypeRegistry().RegisterXSInfo(kGridType, "urn:typed", "TGrid");
        soap::InvRegistry().AddInterfaceEntry(kTypedDescription, "urn:typed-service");
        return soap::MetaDataOf(kTypedDescription);
    }();
    return metaData;
}

// Both values are held as text, even X, which is declared an integer: Point("7", "x") holds the
// string "7". The second list is empty because an object has no dimensions.
soap::CallValue Point(const char* x, const char* label) {
    return soap::CompoundValue{{std::string(x), std::string(label)}, {}};
}
// Items are one flat list however many dimensions there are, with the outermost size first and the
// last index running fastest. Six items with {3, 2} are three rows of two, so item 3 is the second
// value of row 1. The product of the sizes has to equal the number of items.
soap::CallValue Array(std::vector<soap::CallValue> items, std::vector<std::size_t> dimensions) {
    return soap::CompoundValue{std::move(items), std::move(dimensions)};
}

// Each row gives either a value or a fault text. Rows that expect a fault leave Arg0 as {} since
// it is not compared.
struct TypedReadCase {
    const char* Name;
    std::string Body;  // Body content
    soap::CallValue Arg0;
    // Must not be null: the test reads its first character to tell the two kinds of row apart.
    const char* Message;  // UTF-8; empty: read without a fault
};

// Begins with a space, as does kEnc, because both are added straight after an element name.
const std::string kXsi = " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
const std::string kEnc = " xmlns:enc=\"" + kEncNs + "\"";

const TypedReadCase kTypedReadCases[] = {
    {"InlineObject", "<Path><In><Start><X>1</X><Label>a</Label></Start><Points/></In></Path>",
     soap::CompoundValue{{Point("1", "a"), Array({}, {0})}, {}}, ""},
    {"SharedAndNestedReferences",
     "<Path><In href=\"#p\"/></Path><t:TPath id=\"p\" xmlns:t=\"urn:typed\"><Start href=\"#a\"/>"
     "<Points><item href=\"#a\"/><item href=\"#b\"/><item href=\"#a\"/></Points></t:TPath>"
     "<t:TPoint id=\"a\" xmlns:t=\"urn:typed\"><X> 7 </X><Label>x</Label></t:TPoint>"
     "<t:TPoint id=\"b\" xmlns:t=\"urn:typed\"><label>y</label><x>-8</x></t:TPoint>",
     soap::CompoundValue{{Point("7", "x"), Array({Point("7", "x"), Point("-8", "y"), Point("7", "x")}, {3})}, {}}, ""},
    {"NilMembersAndMissingOnes",
     "<Path" + kXsi + "><In><Start><X xsi:nil=\"true\"/></Start><Points xsi:nil=\"1\"/></In></Path>",
     soap::CompoundValue{{soap::CompoundValue{{soap::CallValue{}, soap::CallValue{}}, {}}, soap::CallValue{}}, {}}, ""},
    {"NilObject", "<Path" + kXsi + "><In xsi:nil=\"true\"/></Path>", soap::CallValue{}, ""},
    {"ArrayWithoutSize",
     "<Path" + kEnc + "><In><Points enc:arrayType=\"t:TPoint[]\"><p><X>1</X></p></Points></In></Path>",
     soap::CompoundValue{
         {soap::CallValue{}, Array({soap::CompoundValue{{std::string("1"), soap::CallValue{}}, {}}}, {1})}, {}},
     ""},
    {"ArraySizeDisagrees",
     "<Path" + kEnc + "><In><Points enc:arrayType=\"t:TPoint[2]\"><p><X>1</X></p></Points></In></Path>",
     {},
     "Requête SOAP incorrecte : le nombre d'éléments du tableau ne correspond pas à sa taille déclarée"},
    {"BadArrayType",
     "<Path" + kEnc + "><In><Points enc:arrayType=\"t:TPoint[x]\"/></In></Path>",
     {},
     "Requête SOAP incorrecte : arrayType 't:TPoint[x]' incorrect"},
    {"TwoDimensionsInOne",
     "<Grid" + kEnc + "><In enc:arrayType=\"xsd:string[2,3]\"><i>a</i><i>b</i><i>c</i><i>d</i><i>e</i><i/></In></Grid>",
     Array({std::string("a"), std::string("b"), std::string("c"), std::string("d"), std::string("e"), std::string()},
           {2, 3}),
     ""},
    {"TwoDimensionsAsRows", "<Grid><In><r><i>a</i><i>b</i></r><r><i>c</i><i>d</i></r></In></Grid>",
     Array({std::string("a"), std::string("b"), std::string("c"), std::string("d")}, {2, 2}), ""},
    {"RaggedRows",
     "<Grid><In><r><i>a</i><i>b</i></r><r><i>c</i></r></In></Grid>",
     {},
     "Requête SOAP incorrecte : le nombre d'éléments du tableau ne correspond pas à sa taille déclarée"},
    {"HugeDeclaredSize",
     "<Grid" + kEnc + "><In enc:arrayType=\"xsd:string[4294967296,4294967296]\"><i/></In></Grid>",
     {},
     "Requête SOAP incorrecte : le nombre d'éléments du tableau ne correspond pas à sa taille déclarée"},
    // Sizes whose product wraps around to the number of items given.
    {"HugeDeclaredSizeWithoutItems",
     "<Grid" + kEnc + "><In enc:arrayType=\"xsd:string[4294967296,4294967296]\"/></Grid>",
     {},
     "Requête SOAP incorrecte : le nombre d'éléments du tableau ne correspond pas à sa taille déclarée"},
    {"EmptyTwoDimensions", "<Grid" + kEnc + "><In enc:arrayType=\"xsd:string[0,0]\"/></Grid>", Array({}, {0, 0}), ""},
    {"IntOutOfRange",
     "<Path><In><Start><X>2147483648</X></Start></In></Path>",
     {},
     "Requête SOAP incorrecte : '2147483648' n'est pas une valeur xsd:int correcte"},
    {"SelfContainingObject",
     "<Path><In href=\"#p\"/></Path><t:TPath id=\"p\" xmlns:t=\"urn:typed\"><Start/>"
     "<Points><item href=\"#p\"/></Points></t:TPath>",
     {},
     "Requête SOAP incorrecte : valeur qui se contient elle-même"},
    {"ReferenceToNothing",
     "<Path><In href=\"#nowhere\"/></Path>",
     {},
     "Requête SOAP incorrecte : référence #nowhere introuvable"},
};

// Serves the table cases. The tests below that use the same suite name through TEST do not derive
// from this class, so GetParam is not available there; the table cases run under the name
// Cases/TypedReading.
class TypedReading : public ::testing::TestWithParam<TypedReadCase> {};

TEST_P(TypedReading, FillsTheContextOrRaisesTheConverterFault) {
    const TypedReadCase& c = GetParam();
    soap::TOPToSoapDomConvert converter(soap::soSendMultiRefObj | soap::soTryAllSchema);
    TInvContext context;
    std::string message;
    try {
        context = converter.MsgToInvContext(Env(Body(c.Body)), TypedMetaData()).Context;
    } catch (const soap::ESOAPDomConvertError& e) {
        message = base::Cp1252ToUtf8(e.Message());
    }
    EXPECT_EQ(message, c.Message);
    if (!*c.Message) {
        EXPECT_TRUE(context.Arg(0) == c.Arg0);
    }
}

// The row names become the test names, so they have to be unique within this table.
INSTANTIATE_TEST_SUITE_P(Cases, TypedReading, ::testing::ValuesIn(kTypedReadCases),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

TEST(TypedReading, ScalarsAreReadThroughTheirCodecs) {
    soap::TOPToSoapDomConvert converter;
    const soap::TRequestCall call = converter.MsgToInvContext(
        Env(Body("<Scalars><F>+1.50e0</F><D>2001-02-03T04:05:06.10+00:00</D><B>Zm9v\nYmFy</B></Scalars>")),
        TypedMetaData());
    const TInvContext& context = call.Context;
    EXPECT_EQ(call.MethodIndex, std::optional<std::size_t>(2));
    EXPECT_EQ(std::get<std::string>(context.Arg(0)), "1.5");
    EXPECT_EQ(std::get<std::string>(context.Arg(1)), "2001-02-03T04:05:06.1Z");
    EXPECT_EQ(std::get<std::string>(context.Arg(2)), "Zm9vYmFy");
    for (const char* bad : {"<F>1e39</F>", "<F></F>", "<D>2001-02-29T00:00:00Z</D>", "<B>Zm9</B>"}) {
        EXPECT_THROW(
            converter.MsgToInvContext(Env(Body(std::string("<Scalars>") + bad + "</Scalars>")), TypedMetaData()),
            soap::ESOAPDomConvertError)
            << bad;
    }
}

TEST(TypedReading, ReferencesCannotMultiplyAValueWithoutBound) {
    // 400 rows that are all the same row of 400 items: 160,000 values from
    // 800 elements.
    std::string body = "<Grid><In>";
    for (int i = 0; i < 400; ++i) body += "<r href=\"#row\"/>";
    body += "</In></Grid><r id=\"row\">";
    for (int i = 0; i < 400; ++i) body += "<i>x</i>";
    body += "</r>";
    soap::TOPToSoapDomConvert converter;
    try {
        converter.MsgToInvContext(Env(Body(body)), TypedMetaData());
        ADD_FAILURE() << "read";
    } catch (const soap::ESOAPDomConvertError& e) {
        EXPECT_EQ(base::Cp1252ToUtf8(e.Message()), "Requête SOAP incorrecte : plus de 131072 valeurs");
    }
}

// Takes a whole context where Respond takes a result, so that out parameters can be set as well.
// The options have no default because the layout of objects depends on them.
std::string TypedRespond(std::size_t methodIndex, const TInvContext& context, soap::TSOAPConvertOptions options) {
    soap::TOPToSoapDomConvert converter(options);
    base::ByteBuffer out;
    converter.MakeResponse(TypedMetaData(), methodIndex, {}, context, out);
    return out.Bytes();
}

// The same text as kDeclaration, kEnvelopeOpen and kRpcBodyOpen joined, so a change to the
// envelope has to be made in both places.
const std::string kTypedOpen =
    "<?xml version=\"1.0\"?>\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body "
    "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";

// Ids are given in the order in which references are met: the returned path is 1, its Start is 2
// and the first array item is 3. Each object is written after the one that refers to it, still
// inside the response element, and declares NS2 for itself. The array stays in place within its
// object, and the empty second item is written as nil without an id.
TEST(TypedWriting, ObjectsGoOutOnceEachWithIdsAfterTheParts) {
    TInvContext context;
    context.Result() = soap::CompoundValue{{Point("1", "a"), Array({Point("2", ""), soap::CallValue{}}, {2})}, {}};
    EXPECT_EQ(TypedRespond(0, context, soap::soSendMultiRefObj | soap::soTryAllSchema),
              kTypedOpen +
                  "<NS1:PathResponse xmlns:NS1=\"urn:typed-service\"><return href=\"#1\"/>"
                  "<NS2:TPath xmlns:NS2=\"urn:typed\" id=\"1\" xsi:type=\"NS2:TPath\"><Start href=\"#2\"/>"
                  "<Points xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"NS2:TPoint[2]\"><item href=\"#3\"/>"
                  "<item xsi:nil=\"true\"/></Points></NS2:TPath>"
                  "<NS2:TPoint xmlns:NS2=\"urn:typed\" id=\"2\" xsi:type=\"NS2:TPoint\"><X xsi:type=\"xsd:int\">1</X>"
                  "<Label xsi:type=\"xsd:string\">a</Label></NS2:TPoint>"
                  "<NS2:TPoint xmlns:NS2=\"urn:typed\" id=\"3\" xsi:type=\"NS2:TPoint\"><X xsi:type=\"xsd:int\">2</X>"
                  "<Label xsi:type=\"xsd:string\"/></NS2:TPoint>"
                  "</NS1:PathResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>");
    // Without multi-reference values, objects are written in place.
    EXPECT_EQ(
        TypedRespond(0, context, soap::soTryAllSchema),
        kTypedOpen +
            "<NS1:PathResponse xmlns:NS1=\"urn:typed-service\"><return xmlns:NS2=\"urn:typed\" "
            "xsi:type=\"NS2:TPath\"><Start xsi:type=\"NS2:TPoint\"><X xsi:type=\"xsd:int\">1</X>"
            "<Label xsi:type=\"xsd:string\">a</Label></Start><Points xsi:type=\"SOAP-ENC:Array\" "
            "SOAP-ENC:arrayType=\"NS2:TPoint[2]\"><item xsi:type=\"NS2:TPoint\"><X xsi:type=\"xsd:int\">2</X><Label "
            "xsi:type=\"xsd:string\"/></item><item xsi:nil=\"true\"/></Points></return>"
            "</NS1:PathResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

// Covers what the object test leaves out: an array of two dimensions, an out parameter and a
// scalar result.
TEST(TypedWriting, TwoDimensionsOutParametersAndScalars) {
    TInvContext grid;
    grid.Result() = Array(
        {std::string("a"), std::string("b"), std::string("c"), std::string("d"), std::string("e"), std::string("f")},
        {3, 2});
    // Both sizes go into one arrayType, [3,2], and the six items follow in a flat list without row
    // elements. Unlike the one-dimensional string arrays above, each item here carries its own
    // xsi:type.
    EXPECT_EQ(TypedRespond(1, grid, soap::soSendMultiRefObj),
              kTypedOpen +
                  "<NS1:GridResponse xmlns:NS1=\"urn:typed-service\"><return xsi:type=\"SOAP-ENC:Array\" "
                  "SOAP-ENC:arrayType=\"xsd:string[3,2]\"><item xsi:type=\"xsd:string\">a</item><item "
                  "xsi:type=\"xsd:string\">b</item><item xsi:type=\"xsd:string\">c</item><item "
                  "xsi:type=\"xsd:string\">d</item><item xsi:type=\"xsd:string\">e</item><item "
                  "xsi:type=\"xsd:string\">f</item></return></NS1:GridResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>");
    TInvContext scalars;
    // The arguments have to exist before number 3 can be set. F, D and B stay empty and do not
    // appear in the response, because they are passed by value; only the out parameter is written,
    // ahead of the return element.
    scalars.SetArgCount(4);
    scalars.Arg(3) = std::string("true");
    // The decimal keeps its trailing zero on the way out, so writing does not shorten it as
    // reading shortens the single value above.
    scalars.Result() = std::string("-1.50");
    EXPECT_EQ(TypedRespond(2, scalars, soap::soSendMultiRefObj),
              kTypedOpen +
                  "<NS1:ScalarsResponse xmlns:NS1=\"urn:typed-service\"><Flag xsi:type=\"xsd:boolean\">true</Flag>"
                  "<return xsi:type=\"xsd:decimal\">-1.50</return></NS1:ScalarsResponse></SOAP-ENV:Body>"
                  "</SOAP-ENV:Envelope>");
}

// Objects written in place, each type's member names found again from its
// second object on: a nested type met for the second time inside its
// parent's second object is added while the parent's names are in use.
const soap::TypeRecord kPathArrayType{"TPathArray", soap::tkDynArray, &kPathType, "TypedIntf"};
const soap::InterfaceDescription kPathsDescription{
    "IPaths",
    "TypedIntf",
    soap::Guid::FromText("{22222222-3333-4444-0003-020304050607}"),
    nullptr,
    {{"Paths", 0, soap::CallingConvention::StdCall, {}, &kPathArrayType, nullptr}},
};

TEST(TypedWriting, NestedObjectsInPlaceKeepEveryMemberName) {
    static const soap::TIntfMetaData metaData = [] {
        TypedMetaData();
        soap::RemTypeRegistry().RegisterXSInfo(kPathArrayType, "urn:typed", "TPathArray");
        soap::InvRegistry().AddInterfaceEntry(kPathsDescription, "urn:paths");
        return soap::MetaDataOf(kPathsDescription);
    }();
    TInvContext context;
    const soap::CallValue path1 = soap::CompoundValue{{Point("1", "a"), Array({}, {0})}, {}};
    const soap::CallValue path2 = soap::CompoundValue{{Point("2", "b"), Array({Point("3", "c")}, {1})}, {}};
    context.Result() = Array({path1, path2, path1}, {3});
    soap::TOPToSoapDomConvert converter(soap::soTryAllSchema);
    base::ByteBuffer out;
    converter.MakeResponse(metaData, 0, {}, context, out);
    const std::string point = "<X xsi:type=\"xsd:int\">%x</X><Label xsi:type=\"xsd:string\">%l</Label>";
    auto pointOf = [&](const char* x, const char* label) {
        std::string text = point;
        text.replace(text.find("%x"), 2, x);
        text.replace(text.find("%l"), 2, label);
        return text;
    };
    const std::string empty = "<Points xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"NS2:TPoint[0]\"/>";
    EXPECT_EQ(out.Bytes(), kTypedOpen +
                               "<NS1:PathsResponse xmlns:NS1=\"urn:paths\"><return xsi:type=\"SOAP-ENC:Array\" "
                               "xmlns:NS2=\"urn:typed\" SOAP-ENC:arrayType=\"NS2:TPath[3]\">"
                               "<item xsi:type=\"NS2:TPath\"><Start xsi:type=\"NS2:TPoint\">" +
                               pointOf("1", "a") + "</Start>" + empty +
                               "</item><item xsi:type=\"NS2:TPath\"><Start xsi:type=\"NS2:TPoint\">" +
                               pointOf("2", "b") +
                               "</Start><Points xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"NS2:TPoint[1]\">"
                               "<item xsi:type=\"NS2:TPoint\">" +
                               pointOf("3", "c") +
                               "</item></Points></item><item xsi:type=\"NS2:TPath\"><Start xsi:type=\"NS2:TPoint\">" +
                               pointOf("1", "a") + "</Start>" + empty +
                               "</item></return></NS1:PathsResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

// --- Header entries ------------------------------------------------------------

const soap::HeaderDeclaration kTokenIn{"Token", "urn:h", &soap::kWideStringType, soap::HeaderDirection::In};
const soap::HeaderDeclaration kPlaceIn{"Place", "urn:h", &kPointType, soap::HeaderDirection::InOut};
const soap::HeaderDeclaration kTraceOut{"Trace", "urn:h", &soap::kWideStringType, soap::HeaderDirection::Out};

const soap::InterfaceDescription kHeadedDescription{
    "IHeaded",
    "TypedIntf",
    soap::Guid::FromText("{22222222-3333-4444-0002-020304050607}"),
    nullptr,
    {{"Ping", 0, soap::CallingConvention::StdCall, {}, nullptr, nullptr}},
    {&kTokenIn, &kPlaceIn, &kTraceOut},
};

const soap::TIntfMetaData& HeadedMetaData() {
    static const soap::TIntfMetaData metaData = [] {
        TypedMetaData();
        soap::InvRegistry().AddInterfaceEntry(kHeadedDescription, "urn:headed");
        return soap::MetaDataOf(kHeadedDescription);
    }();
    return metaData;
}

struct HeaderReadCase {
    const char* Name;
    std::string Header;     // the Header's entries
    std::string Trailer;    // after the Body
    soap::CallValue Token;  // nullopt-like: not read when Read is false
    bool TokenRead;
    soap::CallValue Place;
    bool PlaceRead;
    const char* Fault;  // UTF-8, empty: none
};

const std::string kPing = "<m:Ping xmlns:m=\"urn:headed\"/>";
const std::string kNext = " SOAP-ENV:actor=\"http://schemas.xmlsoap.org/soap/actor/next\"";
const std::string kOther = " SOAP-ENV:actor=\"http://example.org/gateway\"";
const std::string kMust = " SOAP-ENV:mustUnderstand=\"1\"";

const HeaderReadCase kHeaderReadCases[] = {
    {"NoActor", "<h:Token xmlns:h=\"urn:h\">abc</h:Token>", "", std::string("abc"), true, {}, false, ""},
    {"NextActorTyped",
     "<h:Token xmlns:h=\"urn:h\" xsi:type=\"xsd:string\"" + kNext + kMust + ">abc</h:Token>",
     "",
     std::string("abc"),
     true,
     {},
     false,
     ""},
    {"AnotherActorNeitherReadNorRefused",
     "<h:Token xmlns:h=\"urn:h\"" + kOther + kMust + ">abc</h:Token>",
     "",
     {},
     false,
     {},
     false,
     ""},
    // Read as a string parameter is: nil is empty.
    {"Nil", "<h:Token xmlns:h=\"urn:h\" xsi:nil=\"true\">x</h:Token>", "", std::string(), true, {}, false, ""},
    {"FirstOfTwoCounts",
     "<h:Token xmlns:h=\"urn:h\">one</h:Token><h:Token xmlns:h=\"urn:h\">two</h:Token>",
     "",
     std::string("one"),
     true,
     {},
     false,
     ""},
    {"StructByReferenceIntoTheBody",
     "<h:Place xmlns:h=\"urn:h\" href=\"#p\"/>",
     "<t:TPoint xmlns:t=\"urn:typed\" id=\"p\"><X>7</X><Label>here</Label></t:TPoint>",
     {},
     false,
     soap::CompoundValue{{std::string("7"), std::string("here")}, {}},
     true,
     ""},
    {"StructMemberBesideItInTheHeader",
     "<h:Place xmlns:h=\"urn:h\"><X href=\"#x\"/><Label>l</Label></h:Place><X id=\"x\">3</X>",
     "",
     {},
     false,
     soap::CompoundValue{{std::string("3"), std::string("l")}, {}},
     true,
     ""},
    {"OtherNamespaceIsNotUnderstood",
     "<h:Token xmlns:h=\"urn:other\"" + kMust + ">abc</h:Token>",
     "",
     {},
     false,
     {},
     false,
     "L'en-tête soap Token n'a pu être géré car l'attribut 'mustUnderstand' est à True"},
    {"OutboundOnlyIsNotUnderstood",
     "<h:Trace xmlns:h=\"urn:h\"" + kNext + kMust + ">abc</h:Trace>",
     "",
     {},
     false,
     {},
     false,
     "L'en-tête soap Trace n'a pu être géré car l'attribut 'mustUnderstand' est à True"},
    {"BadValue",
     "<h:Place xmlns:h=\"urn:h\"><X>seven</X></h:Place>",
     "",
     {},
     false,
     {},
     false,
     "Requête SOAP incorrecte : 'seven' n'est pas une valeur xsd:int correcte"},
};

class HeaderReading : public ::testing::TestWithParam<HeaderReadCase> {};

TEST_P(HeaderReading, ReadsDeclaredEntriesForThisServiceOnly) {
    const HeaderReadCase& c = GetParam();
    soap::TOPToSoapDomConvert converter(soap::soSendMultiRefObj | soap::soTryAllSchema);
    std::string fault;
    try {
        const soap::TRequestCall call = converter.MsgToInvContext(
            Env("<SOAP-ENV:Header>" + c.Header + "</SOAP-ENV:Header>" + Body(kPing + c.Trailer),
                " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""),
            HeadedMetaData());
        EXPECT_EQ(call.MethodIndex, std::optional<std::size_t>(0));
        const soap::CallValue* token = call.Headers.FindInbound(kTokenIn);
        const soap::CallValue* place = call.Headers.FindInbound(kPlaceIn);
        ASSERT_EQ(token != nullptr, c.TokenRead);
        ASSERT_EQ(place != nullptr, c.PlaceRead);
        if (token) {
            EXPECT_TRUE(*token == c.Token);
        }
        if (place) {
            EXPECT_TRUE(*place == c.Place);
        }
        EXPECT_EQ(call.Headers.FindInbound(kTraceOut), nullptr);
    } catch (const base::Exception& e) {
        fault = base::Cp1252ToUtf8(e.Message());
    }
    EXPECT_EQ(fault, c.Fault);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeaderReading, ::testing::ValuesIn(kHeaderReadCases),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

TEST(HeaderWriting, EntriesGoInTheHeaderEncodedAndObjectsInPlace) {
    soap::CallHeaders headers;
    headers.SetOutbound(kTraceOut, std::string("a<b"));
    headers.SetOutbound(kPlaceIn, Point("4", "x"));
    headers.SetOutbound(kTraceOut, std::string("t\xC3\xA9"));
    soap::TOPToSoapDomConvert converter(soap::soSendMultiRefObj | soap::soTryAllSchema);
    base::ByteBuffer out;
    converter.MakeResponse(HeadedMetaData(), 0, headers.Outbound(), TInvContext(), out);
    const std::string encoding = " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"";
    EXPECT_EQ(out.Bytes(), kDeclaration + kEnvelopeOpen + "<SOAP-ENV:Header><NS1:Trace xmlns:NS1=\"urn:h\"" + encoding +
                               " xsi:type=\"xsd:string\">t\xC3\xA9</NS1:Trace><NS1:Place xmlns:NS1=\"urn:h\"" +
                               encoding +
                               " xmlns:NS2=\"urn:typed\" xsi:type=\"NS2:TPoint\"><X xsi:type=\"xsd:int\">4</X>"
                               "<Label xsi:type=\"xsd:string\">x</Label></NS1:Place></SOAP-ENV:Header>" +
                               kRpcBodyOpen + "<NS1:PingResponse xmlns:NS1=\"urn:headed\"/>" + kClose);
}

TEST(FaultWriting, DeclaredFaultsCarryTheirValueInTheirElement) {
    const soap::FaultDeclaration pointFault{"PointFault", "part1", "urn:faults", &kPointType};
    const soap::FaultDeclaration byType{"ByType", {}, {}, &kPointType};
    const soap::FaultDeclaration arrayFault{"Strings", "part2", "urn:faults", &soap::kWideStringArrayType};
    TypedMetaData();
    auto fault = [](const soap::FaultDeclaration& declaration, soap::CallValue value) {
        soap::TOPToSoapDomConvert converter;
        base::ByteBuffer out;
        converter.MakeFault(soap::EDeclaredFault(declaration, base::Utf8Text{"échec"}, std::move(value)), out);
        return out.Bytes();
    };
    const std::string open = kDeclaration + kEnvelopeOpen +
                             "<SOAP-ENV:Body><SOAP-ENV:Fault><faultactor/><faultcode>SOAP-ENV:Server</faultcode>"
                             "<faultstring>\xC3\xA9"
                             "chec</faultstring><detail>";
    const std::string close = "</detail></SOAP-ENV:Fault>" + kClose;
    // Objects in place, whatever the options say of multi-reference values.
    EXPECT_EQ(fault(pointFault, Point("5", "p")),
              open +
                  "<NS1:part1 xmlns:NS1=\"urn:faults\" xmlns:NS2=\"urn:typed\" xsi:type=\"NS2:TPoint\">"
                  "<X xsi:type=\"xsd:int\">5</X><Label xsi:type=\"xsd:string\">p</Label></NS1:part1>" +
                  close);
    EXPECT_EQ(fault(byType, Point("5", "")),
              open +
                  "<NS1:TPoint xmlns:NS1=\"urn:typed\" xsi:type=\"NS1:TPoint\"><X xsi:type=\"xsd:int\">5</X>"
                  "<Label xsi:type=\"xsd:string\"/></NS1:TPoint>" +
                  close);
    EXPECT_EQ(fault(arrayFault, std::vector<std::string>{"a", "b"}),
              open +
                  "<NS1:part2 xmlns:NS1=\"urn:faults\" xsi:type=\"SOAP-ENC:Array\" "
                  "SOAP-ENC:arrayType=\"xsd:string[2]\"><item>a</item><item>b</item></NS1:part2>" +
                  close);
}

}  // namespace typed

}  // namespace

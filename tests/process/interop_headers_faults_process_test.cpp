// Interop.cgi end to end, the suite's header group and fault group: header
// entries sent with echoVoid, for this service or another actor, understood
// or not; every operation of the three fault port types, each whichFault
// value, and the two faults a malformed request earns. Answers compared
// byte for byte.
#include "support/CgiOutput.h"
#include "support/CgiProcess.h"
#include "support/SoapMessages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::CgiEnv;
using testsupport::Env;
using testsupport::RunCgi;

const std::string kEnvelopeStart =
    R"(<?xml version="1.0"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/")"
    R"( xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")"
    R"( xmlns:enc="http://schemas.xmlsoap.org/soap/encoding/" xmlns:s="http://soapinterop.org/xsd")"
    R"( xmlns:t="http://soapinterop.org/types">)";
const std::string kBodyStart = R"(<soap:Body soap:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">)";
const std::string kBodyEnd = "</soap:Body></soap:Envelope>";

testsupport::CgiResult Post(const std::string& path, const std::string& soapAction, const std::string& body) {
    Env env = CgiEnv("POST", path,
                     {{"CONTENT_TYPE", "text/xml; charset=utf-8"},
                      {"CONTENT_LENGTH", std::to_string(body.size())},
                      {"HTTP_SOAPACTION", soapAction},
                      {"SCRIPT_NAME", "/Interop.cgi"}});
    return RunCgi(env, body, INTEROP_CGI_PATH);
}

std::string Answer(const std::string& body, bool fault) {
    return testsupport::Http(fault ? "500 Internal Server Error" : "200 OK", body);
}

std::string MustUnderstandFault(const std::string& entry) {
    return testsupport::kEnvelopeOpen +
           "<SOAP-ENV:Body><SOAP-ENV:Fault><faultactor/><faultcode>SOAP-ENV:MustUnderstand</faultcode>"
           "<faultstring>L'en-tête soap " +
           entry +
           " n'a pu être géré car l'attribut 'mustUnderstand' est à True</faultstring><detail>"
           "<NS1:ERemotableException xmlns:NS1=\"urn:InvokeRegistry\" xsi:type=\"NS1:ERemotableException\"/>"
           "</detail></SOAP-ENV:Fault>" +
           testsupport::kEnvelopeClose;
}

// --- The header group ----------------------------------------------------------

const std::string kNext = "http://schemas.xmlsoap.org/soap/actor/next";
const std::string kOtherActor = "http://example.org/another-actor";
const std::string kEchoNs = "http://soapinterop.org/echoheader/";

std::string Entry(const std::string& name, const std::string& ns, int mustUnderstand, const std::string& actor,
                  const std::string& type, const std::string& content) {
    return "<h:" + name + " xmlns:h=\"" + ns + "\" soap:mustUnderstand=\"" + std::to_string(mustUnderstand) + "\"" +
           (actor.empty() ? "" : " soap:actor=\"" + actor + "\"") + (type.empty() ? "" : " xsi:type=\"" + type + "\"") +
           ">" + content + "</h:" + name + ">";
}

const std::string kSentStruct = "<varString>h\xC3\xA9</varString><varInt>-3</varInt><varFloat>0.5</varFloat>";
const std::string kEncoding = " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"";
const std::string kStringEcho = "<NS1:echoMeStringResponse xmlns:NS1=\"" + kEchoNs + "\"" + kEncoding +
                                " xsi:type=\"xsd:string\">a &lt;b&gt; c</NS1:echoMeStringResponse>";
const std::string kStructEcho =
    "<NS1:echoMeStructResponse xmlns:NS1=\"" + kEchoNs + "\"" + kEncoding +
    " xmlns:NS2=\"http://soapinterop.org/xsd\" xsi:type=\"NS2:SOAPStruct\"><varString xsi:type=\"xsd:string\">"
    "h\xC3\xA9</varString><varInt xsi:type=\"xsd:int\">-3</varInt><varFloat xsi:type=\"xsd:float\">0.5</varFloat>"
    "</NS1:echoMeStructResponse>";

struct HeaderCase {
    const char* Name;
    std::string Entries;
    std::string EchoedHeader;  // the answer's Header content; empty: no Header
    std::string FaultEntry;    // the entry of the MustUnderstand fault; empty: none
};

const HeaderCase kHeaderCases[] = {
    {"StringNextOptional", Entry("echoMeStringRequest", kEchoNs, 0, kNext, "xsd:string", "a &lt;b&gt; c"), kStringEcho,
     ""},
    {"StringNextMandatory", Entry("echoMeStringRequest", kEchoNs, 1, kNext, "xsd:string", "a &lt;b&gt; c"), kStringEcho,
     ""},
    {"StringOtherActorOptional", Entry("echoMeStringRequest", kEchoNs, 0, kOtherActor, "xsd:string", "x"), "", ""},
    {"StringOtherActorMandatory", Entry("echoMeStringRequest", kEchoNs, 1, kOtherActor, "xsd:string", "x"), "", ""},
    {"StructNextOptional", Entry("echoMeStructRequest", kEchoNs, 0, kNext, "s:SOAPStruct", kSentStruct), kStructEcho,
     ""},
    {"StructNextMandatory", Entry("echoMeStructRequest", kEchoNs, 1, kNext, "s:SOAPStruct", kSentStruct), kStructEcho,
     ""},
    {"StructOtherActorOptional", Entry("echoMeStructRequest", kEchoNs, 0, kOtherActor, "", kSentStruct), "", ""},
    {"StructOtherActorMandatory", Entry("echoMeStructRequest", kEchoNs, 1, kOtherActor, "", kSentStruct), "", ""},
    {"UnknownNextOptional", Entry("echoMeUnknown", kEchoNs, 0, kNext, "xsd:string", "u"), "", ""},
    {"UnknownNextMandatory", Entry("echoMeUnknown", kEchoNs, 1, kNext, "xsd:string", "u"), "", "echoMeUnknown"},
    {"UnknownOtherActorOptional", Entry("echoMeUnknown", kEchoNs, 0, kOtherActor, "xsd:string", "u"), "", ""},
    {"UnknownOtherActorMandatory", Entry("echoMeUnknown", kEchoNs, 1, kOtherActor, "xsd:string", "u"), "", ""},
    {"StringInAnotherNamespaceMandatory",
     Entry("echoMeStringRequest", "http://unknown.org/echoheader/", 1, kNext, "xsd:string", "x"), "",
     "echoMeStringRequest"},
    // Untyped, without an actor, both at once, and a struct by reference.
    {"BothUntypedWithoutActor",
     Entry("echoMeStringRequest", kEchoNs, 1, "", "", "a &lt;b&gt; c") +
         Entry("echoMeStructRequest", kEchoNs, 1, "", "", kSentStruct),
     kStringEcho + kStructEcho, ""},
    {"StructByReference",
     "<h:echoMeStructRequest xmlns:h=\"" + kEchoNs +
         "\" soap:mustUnderstand=\"1\" href=\"#st\"/>"
         "<s:SOAPStruct id=\"st\">" +
         kSentStruct + "</s:SOAPStruct>",
     kStructEcho, ""},
};

void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.Name; }

class InteropHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(InteropHeader, IsEchoedPassedOverOrRefused) {
    const HeaderCase& c = GetParam();
    const testsupport::CgiResult result =
        Post("/soap/InteropTestPortType", "\"http://soapinterop.org/\"",
             kEnvelopeStart + "<soap:Header>" + c.Entries + "</soap:Header>" + kBodyStart +
                 "<m:echoVoid xmlns:m=\"http://soapinterop.org/\"/>" + kBodyEnd);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Stderr, "");
    if (!c.FaultEntry.empty()) {
        EXPECT_EQ(result.Stdout, Answer(MustUnderstandFault(c.FaultEntry), true));
        return;
    }
    EXPECT_EQ(result.Stdout,
              Answer(testsupport::kEnvelopeOpen +
                         (c.EchoedHeader.empty() ? "" : "<SOAP-ENV:Header>" + c.EchoedHeader + "</SOAP-ENV:Header>") +
                         "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                         "<NS1:echoVoidResponse xmlns:NS1=\"http://soapinterop.org/\"/></SOAP-ENV:Body>"
                         "</SOAP-ENV:Envelope>",
                     false));
}

INSTANTIATE_TEST_SUITE_P(Cases, InteropHeader, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

// --- The fault group -----------------------------------------------------------

const std::string kFaultNs = "http://soapinterop.org/wsdl";
const std::string kTypesDecl = " xmlns:NS2=\"http://soapinterop.org/types\"";

// A part of the detail: `typeAttributes` and `content` as they go out.
std::string Part(const std::string& name, const std::string& typeAttributes, const std::string& content,
                 const std::string& ns = kFaultNs) {
    return "<NS1:" + name + " xmlns:NS1=\"" + ns + "\"" + typeAttributes +
           (content.empty() ? "/>" : ">" + content + "</NS1:" + name + ">");
}
std::string Typed(const std::string& type) { return kTypesDecl + " xsi:type=\"NS2:" + type + "\""; }
std::string Scalar(const std::string& type) { return " xsi:type=\"xsd:" + type + "\""; }
std::string Array(const std::string& itemType, std::size_t count) {
    return " xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:" + itemType + "[" + std::to_string(count) + "]\"";
}
std::string Member(const std::string& name, const std::string& type, const std::string& text) {
    return "<" + name + " xsi:type=\"xsd:" + type + "\">" + text + "</" + name + ">";
}

const std::string kSOAPStructIn = "<varString>v</varString><varInt>7</varInt><varFloat>2.5</varFloat>";
const std::string kSOAPStructOut =
    Member("varString", "string", "v") + Member("varInt", "int", "7") + Member("varFloat", "float", "2.5");
const std::string kBaseIn = "<floatMessage>-1.25</floatMessage><shortMessage>-32768</shortMessage>";
const std::string kBaseOut = Member("floatMessage", "float", "-1.25") + Member("shortMessage", "short", "-32768");
const std::string kExtendedIn =
    "<floatMessage>3</floatMessage><shortMessage>32767</shortMessage><stringMessage>&amp;x</stringMessage>"
    "<intMessage>11</intMessage><anotherIntMessage>-12</anotherIntMessage>";
const std::string kExtendedOut = Member("floatMessage", "float", "3") + Member("shortMessage", "short", "32767") +
                                 Member("stringMessage", "string", "&amp;x") + Member("intMessage", "int", "11") +
                                 Member("anotherIntMessage", "int", "-12");
const std::string kMoreExtendedIn = kExtendedIn + "<booleanMessage>1</booleanMessage>";
const std::string kMoreExtendedOut = kExtendedOut + Member("booleanMessage", "boolean", "true");

struct FaultCase {
    const char* Name;
    std::string PortType;
    std::string Operation;
    std::string Parts;
    std::string Detail;      // the detail's content as it goes out
    std::string After = {};  // multi-reference values behind the call
};

const std::string kFloats = "<param2 enc:arrayType=\"xsd:float[2]\"><i>1.5</i><i>-0</i></param2>";
const std::string kStrings = "<param3 enc:arrayType=\"xsd:string[2]\"><i>p</i><i>q</i></param3>";

const FaultCase kFaultCases[] = {
    {"EmptyFault", "SimpleRpcEncPortType", "echoEmptyFault", "", Part("part1", Typed("EmptyFault"), "")},
    {"StringFault", "SimpleRpcEncPortType", "echoStringFault", "<param>s &amp; t</param>",
     Part("part2", Scalar("string"), "s &amp; t")},
    {"IntArrayFault", "SimpleRpcEncPortType", "echoIntArrayFault",
     "<param enc:arrayType=\"xsd:int[3]\"><i>1</i><i>-2</i><i>3</i></param>",
     Part(
         "part5", Array("int", 3),
         "<item xsi:type=\"xsd:int\">1</item><item xsi:type=\"xsd:int\">-2</item><item xsi:type=\"xsd:int\">3</item>")},
    {"Simple1Which1", "SimpleRpcEncPortType", "echoMultipleFaults1",
     "<whichFault>1</whichFault><param1>a</param1>" + kFloats, Part("part1", Typed("EmptyFault"), "")},
    {"Simple1Which2", "SimpleRpcEncPortType", "echoMultipleFaults1",
     "<whichFault>2</whichFault><param1>a</param1>" + kFloats, Part("part2", Scalar("string"), "a")},
    {"Simple1Which3", "SimpleRpcEncPortType", "echoMultipleFaults1",
     "<whichFault>3</whichFault><param1>a</param1>" + kFloats,
     Part("part7", Array("float", 2), "<item xsi:type=\"xsd:float\">1.5</item><item xsi:type=\"xsd:float\">-0</item>")},
    {"Simple2Which1", "SimpleRpcEncPortType", "echoMultipleFaults2",
     "<whichFault>1</whichFault><param1>a</param1><param2>INF</param2>" + kStrings,
     Part("part4", Scalar("float"), "INF")},
    {"Simple2Which2", "SimpleRpcEncPortType", "echoMultipleFaults2",
     "<whichFault>2</whichFault><param1>a</param1><param2>1</param2>" + kStrings, Part("part2", Scalar("string"), "a")},
    {"Simple2Which3", "SimpleRpcEncPortType", "echoMultipleFaults2",
     "<whichFault>3</whichFault><param1>a</param1><param2>1</param2>" + kStrings,
     Part("part6", Array("string", 2), "<item>p</item><item>q</item>")},
    {"Simple3Which1", "SimpleRpcEncPortType", "echoMultipleFaults3",
     "<whichFault>1</whichFault><param1>one</param1><param2>two</param2>",
     Part("part2", Scalar("string"), "one", "http://soapinterop.org/wsdl/fault1")},
    {"Simple3Which2", "SimpleRpcEncPortType", "echoMultipleFaults3",
     "<whichFault>2</whichFault><param1>one</param1><param2>two</param2>",
     Part("part2", Scalar("string"), "two", "http://soapinterop.org/wsdl/fault2")},
    {"Simple4Which1", "SimpleRpcEncPortType", "echoMultipleFaults4",
     "<whichFault>1</whichFault><param1>-2147483648</param1><param2 xsi:type=\"t:Enum\">1</param2>",
     Part("part3", Scalar("int"), "-2147483648")},
    {"Simple4Which2", "SimpleRpcEncPortType", "echoMultipleFaults4",
     "<whichFault>2</whichFault><param1>5</param1><param2 xsi:type=\"t:Enum\">2</param2>",
     Part("part9", Typed("Enum"), "2")},

    {"SOAPStructFault", "ComplexRpcEncPortType", "echoSOAPStructFault",
     "<param xsi:type=\"t:SOAPStructFault\"><soapStruct xsi:type=\"t:SOAPStruct\">" + kSOAPStructIn +
         "</soapStruct></param>",
     Part("part1", Typed("SOAPStructFault"),
          "<soapStruct xsi:type=\"NS2:SOAPStruct\">" + kSOAPStructOut + "</soapStruct>")},
    {"BaseStructFault", "ComplexRpcEncPortType", "echoBaseStructFault", "<param>" + kBaseIn + "</param>",
     Part("part2", Typed("BaseStruct"), kBaseOut)},
    {"ExtendedStructFault", "ComplexRpcEncPortType", "echoExtendedStructFault",
     "<param xsi:type=\"t:ExtendedStruct\">" + kExtendedIn + "</param>",
     Part("part3", Typed("ExtendedStruct"), kExtendedOut)},
    {"Complex1Which1", "ComplexRpcEncPortType", "echoMultipleFaults1",
     "<whichFault>1</whichFault><param1 href=\"#a\"/><param2>" + kBaseIn + "</param2>",
     Part("part1", Typed("SOAPStructFault"),
          "<soapStruct xsi:type=\"NS2:SOAPStruct\">" + kSOAPStructOut + "</soapStruct>"),
     "<t:SOAPStruct id=\"a\" enc:root=\"0\">" + kSOAPStructIn + "</t:SOAPStruct>"},
    {"Complex1Which2", "ComplexRpcEncPortType", "echoMultipleFaults1",
     "<whichFault>2</whichFault><param1>" + kSOAPStructIn + "</param1><param2>" + kBaseIn + "</param2>",
     Part("part2", Typed("BaseStruct"), kBaseOut)},
    {"Complex2Which1", "ComplexRpcEncPortType", "echoMultipleFaults2",
     "<whichFault>1</whichFault><param1>" + kBaseIn + "</param1><param2>" + kExtendedIn + "</param2><param3>" +
         kMoreExtendedIn + "</param3>",
     Part("part2", Typed("BaseStruct"), kBaseOut)},
    {"Complex2Which2", "ComplexRpcEncPortType", "echoMultipleFaults2",
     "<whichFault>2</whichFault><param1>" + kBaseIn + "</param1><param2>" + kExtendedIn + "</param2><param3>" +
         kMoreExtendedIn + "</param3>",
     Part("part3", Typed("ExtendedStruct"), kExtendedOut)},
    {"Complex2Which3", "ComplexRpcEncPortType", "echoMultipleFaults2",
     "<whichFault>3</whichFault><param1>" + kBaseIn + "</param1><param2>" + kExtendedIn + "</param2><param3>" +
         kMoreExtendedIn + "</param3>",
     Part("part4", Typed("MoreExtendedStruct"), kMoreExtendedOut)},
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.Name; }

class InteropFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(InteropFault, CarriesWhatWasSentInItsDetail) {
    const FaultCase& c = GetParam();
    const testsupport::CgiResult result =
        Post("/soap/" + c.PortType, "\"\"",
             kEnvelopeStart + kBodyStart + "<m:" + c.Operation + " xmlns:m=\"" + kFaultNs + "\">" + c.Parts +
                 "</m:" + c.Operation + ">" + c.After + kBodyEnd);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Stderr, "");
    EXPECT_EQ(result.Stdout,
              Answer(testsupport::kEnvelopeOpen +
                         "<SOAP-ENV:Body><SOAP-ENV:Fault><faultactor/><faultcode>SOAP-ENV:Server</faultcode>"
                         "<faultstring>Erreur renvoyée par l'opération '" +
                         c.Operation + "'</faultstring><detail>" + c.Detail + "</detail></SOAP-ENV:Fault>" +
                         testsupport::kEnvelopeClose,
                     true));
}

INSTANTIATE_TEST_SUITE_P(Cases, InteropFault, ::testing::ValuesIn(kFaultCases),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

TEST(InteropFault, AValueOutsideTheEnumerationIsRefusedAsItIsRead) {
    const testsupport::CgiResult result = Post(
        "/soap/SimpleRpcEncPortType", "\"\"",
        kEnvelopeStart + kBodyStart + "<m:echoMultipleFaults4 xmlns:m=\"" + kFaultNs +
            "\"><whichFault>2</whichFault><param1>1</param1><param2>3</param2></m:echoMultipleFaults4>" + kBodyEnd);
    EXPECT_EQ(
        result.Stdout,
        Answer(testsupport::ConverterFault("Requête SOAP incorrecte : '3' n'est pas une valeur Enum correcte"), true));
}

// The two faults of SOAPFaultPortType come before its operations are called:
// an envelope of another version is not one this service reads, and a
// mandatory entry it does not understand stops the call.
TEST(InteropFault, SOAPFaultPortTypeAnswersWithTheRequestsFaults) {
    const std::string call = kBodyStart + "<m:echoVersionMismatchFault xmlns:m=\"" + kFaultNs + "\"/>" + kBodyEnd;
    std::string otherVersion = kEnvelopeStart + call;
    otherVersion.replace(otherVersion.find("http://schemas.xmlsoap.org/soap/envelope/"),
                         std::string("http://schemas.xmlsoap.org/soap/envelope/").size(),
                         "http://www.w3.org/2003/05/soap-envelope");
    EXPECT_EQ(Post("/soap/SOAPFaultPortType", "\"\"", otherVersion).Stdout,
              Answer(testsupport::ConverterFault("Requête SOAP incorrecte"), true));
    EXPECT_EQ(
        Post("/soap/SOAPFaultPortType", "\"\"",
             kEnvelopeStart + "<soap:Header>" + Entry("param", kFaultNs, 1, "", "xsd:string", "p") + "</soap:Header>" +
                 kBodyStart + "<m:echoMustUnderstandFault xmlns:m=\"" + kFaultNs + "\"/>" + kBodyEnd)
            .Stdout,
        Answer(MustUnderstandFault("param"), true));
}

// The literal ports read an array of numbers as every element of its name
// and write it back the same way, as their documents describe it.
TEST(InteropLiteral, ArraysOfNumbersTravelAsRepeatedElements) {
    const std::string literalStart =
        R"(<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>)";
    const std::string literalEnd = "</s:Body></s:Envelope>";
    const std::string answerStart =
        "<?xml version=\"1.0\"?>\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<SOAP-ENV:Body>";
    const std::string answerEnd = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    struct Case {
        const char* Path;
        std::string Wrapper;
        std::string Answer;  // the Body's content
        bool Fault;
    };
    const Case cases[] = {
        {"/soap/literal/InteropTestPortType",
         "<echoIntegerArray xmlns=\"http://soapinterop.org/\"><inputIntegerArray>1</inputIntegerArray>"
         "<inputIntegerArray>-2147483648</inputIntegerArray></echoIntegerArray>",
         "<NS1:echoIntegerArrayResponse xmlns:NS1=\"http://soapinterop.org/\"><return>1</return>"
         "<return>-2147483648</return></NS1:echoIntegerArrayResponse>",
         false},
        {"/soap/literal/InteropTestPortType",
         "<echoFloatArray xmlns=\"http://soapinterop.org/\"><inputFloatArray>1.5</inputFloatArray>"
         "<inputFloatArray>-INF</inputFloatArray></echoFloatArray>",
         "<NS1:echoFloatArrayResponse xmlns:NS1=\"http://soapinterop.org/\"><return>1.5</return>"
         "<return>-INF</return></NS1:echoFloatArrayResponse>",
         false},
        {"/soap/literal/InteropTestPortType", "<echoIntegerArray xmlns=\"http://soapinterop.org/\"/>",
         "<NS1:echoIntegerArrayResponse xmlns:NS1=\"http://soapinterop.org/\"/>", false},
        {"/soap/literal/SimpleRpcEncPortType",
         "<echoMultipleFaults1 xmlns=\"" + kFaultNs +
             "\"><whichFault>2</whichFault><param1>a</param1><param2>1.5</param2><param2>-0.25</param2>"
             "</echoMultipleFaults1>",
         "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>Erreur renvoyée par l'opération "
         "'echoMultipleFaults1'</faultstring><detail><NS1:part2 xmlns:NS1=\"" +
             kFaultNs + "\">a</NS1:part2></detail></SOAP-ENV:Fault>",
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Post(c.Path, "\"\"", literalStart + c.Wrapper + literalEnd).Stdout,
                  Answer(answerStart + c.Answer + answerEnd, c.Fault))
            << c.Wrapper;
    }
}

}  // namespace

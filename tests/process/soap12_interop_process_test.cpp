// The interoperability suite's echo operations in SOAP 1.2, Interop.cgi run
// as a process: SOAP 1.2's encoding read (enc:ref and enc:id, enc:arraySize,
// enc:nodeType) and written, and its faults, compared byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "support/CgiProcess.h"

namespace {

using testsupport::CgiEnv;
using testsupport::Env;
using testsupport::RunCgi;

const std::string kEnv12 = "http://www.w3.org/2003/05/soap-envelope";

const std::string kRequestStart =
    "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"" + kEnv12 +
    "\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:enc=\"http://www.w3.org/2003/05/soap-encoding\" xmlns:s=\"http://soapinterop.org/xsd\"><e:Body>";

std::string Request(const std::string& operation, const std::string& parts) {
    return kRequestStart + "<m:" + operation + " xmlns:m=\"http://soapinterop.org/\" e:encodingStyle=\"" +
           "http://www.w3.org/2003/05/soap-encoding\">" + parts + "</m:" + operation + "></e:Body></e:Envelope>";
}

const std::string kAnswerStart =
    "<?xml version=\"1.0\"?>\n<env:Envelope xmlns:env=\"" + kEnv12 +
    "\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:enc=\"http://www.w3.org/2003/05/soap-encoding\" xmlns:rpc=\"http://www.w3.org/2003/05/soap-rpc\"><env:Body>";

std::string Http(const std::string& status, const std::string& body) {
    return "Status: " + status +
           "\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nContent:\r\n\r\n" + body;
}

// `parts`: the response element's content before rpc:result (none for an
// operation without result).
std::string Response(const std::string& operation, const std::string& parts, bool result = true) {
    if (!result && parts.empty())
        return Http("200 OK", kAnswerStart + "<NS1:" + operation +
                                  "Response xmlns:NS1=\"http://soapinterop.org/\" env:encodingStyle=\"" +
                                  "http://www.w3.org/2003/05/soap-encoding\"/></env:Body></env:Envelope>");
    return Http("200 OK", kAnswerStart + "<NS1:" + operation +
                              "Response xmlns:NS1=\"http://soapinterop.org/\" env:encodingStyle=\"" +
                              "http://www.w3.org/2003/05/soap-encoding\">" + parts +
                              (result ? "<rpc:result>return</rpc:result>" : "") + "</NS1:" + operation +
                              "Response></env:Body></env:Envelope>");
}

std::string SenderFault(const std::string& subcode, const std::string& reason) {
    return Http("400 Bad Request",
                kAnswerStart + "<env:Fault><env:Code><env:Value>env:Sender</env:Value>" +
                    (subcode.empty() ? "" : "<env:Subcode><env:Value>" + subcode + "</env:Value></env:Subcode>") +
                    "</env:Code><env:Reason><env:Text xml:lang=\"fr\">" + reason +
                    "</env:Text></env:Reason></env:Fault></env:Body></env:Envelope>");
}

std::string Scalar(const std::string& type, const std::string& text) {
    return "<return xsi:type=\"xsd:" + type + "\">" + text + "</return>";
}
std::string Members(const std::string& string, const std::string& integer, const std::string& real) {
    return "<varString xsi:type=\"xsd:string\">" + string + "</varString><varInt xsi:type=\"xsd:int\">" + integer +
           "</varInt><varFloat xsi:type=\"xsd:float\">" + real + "</varFloat>";
}
std::string Sent(const std::string& string, const std::string& integer, const std::string& real) {
    return "<varString>" + string + "</varString><varInt>" + integer + "</varInt><varFloat>" + real + "</varFloat>";
}
const std::string kNs2 = " xmlns:NS2=\"http://soapinterop.org/xsd\"";

struct Case {
    const char* Name;
    std::string Operation, Parts, Expected;
};

TEST(Soap12Interop, RoundTwoBase) {
    const std::string badValue = "Requête SOAP incorrecte : 'x' n'est pas une valeur xsd:int correcte";
    const std::string mismatch =
        "Requête SOAP incorrecte : le nombre d'éléments du tableau ne correspond pas à sa taille déclarée";
    const Case cases[] = {
        {"string", "echoString", "<inputString>é &lt;&amp;</inputString>",
         Response("echoString", Scalar("string", "é &lt;&amp;"))},
        {"an untyped value reads as its parameter's type", "echoInteger", "<inputInteger> 42 </inputInteger>",
         Response("echoInteger", Scalar("int", "42"))},
        {"a typed value", "echoFloat", "<inputFloat xsi:type=\"xsd:float\">1.5E2</inputFloat>",
         Response("echoFloat", Scalar("float", "150"))},
        {"a value that does not fit", "echoInteger", "<inputInteger>x</inputInteger>",
         SenderFault("rpc:BadArguments", badValue)},
        {"void", "echoVoid", "", Response("echoVoid", "", false)},
        {"a struct", "echoStruct", "<inputStruct xsi:type=\"s:SOAPStruct\">" + Sent("x", "1", "1.5") + "</inputStruct>",
         Response("echoStruct",
                  "<return" + kNs2 + " xsi:type=\"NS2:SOAPStruct\">" + Members("x", "1", "1.5") + "</return>")},
        {"a struct by reference, its value in another accessor", "echoStruct",
         "<inputStruct enc:ref=\"v\"/><spare enc:id=\"v\">" + Sent("é", "-7", "-0") + "</spare>",
         Response("echoStruct",
                  "<return" + kNs2 + " xsi:type=\"NS2:SOAPStruct\">" + Members("é", "-7", "-0") + "</return>")},
        {"a value shared by two items", "echoStructArray",
         "<inputStructArray enc:itemType=\"s:SOAPStruct\" enc:arraySize=\"2\"><item enc:id=\"a\">" +
             Sent("x", "1", "2") + "</item><item enc:ref=\"a\"/></inputStructArray>",
         Response("echoStructArray", "<return xsi:type=\"enc:Array\"" + kNs2 +
                                         " enc:itemType=\"NS2:SOAPStruct\" enc:arraySize=\"2\"><item "
                                         "xsi:type=\"NS2:SOAPStruct\">" +
                                         Members("x", "1", "2") + "</item><item xsi:type=\"NS2:SOAPStruct\">" +
                                         Members("x", "1", "2") + "</item></return>")},
        {"a missing id", "echoString", "<inputString enc:ref=\"nowhere\"/>",
         SenderFault("enc:MissingID", "Requête SOAP incorrecte : référence nowhere introuvable")},
        {"a string array, its size left to the items", "echoStringArray",
         "<inputStringArray enc:itemType=\"xsd:string\" enc:arraySize=\"*\"><i>a</i><i/><i>é</i></inputStringArray>",
         Response("echoStringArray",
                  "<return xsi:type=\"enc:Array\" enc:itemType=\"xsd:string\" enc:arraySize=\"3\"><item>a</item>"
                  "<item/><item>é</item></return>")},
        {"an integer array", "echoIntegerArray",
         "<inputIntegerArray enc:arraySize=\"2\"><i>1</i><i>+3</i></inputIntegerArray>",
         Response("echoIntegerArray",
                  "<return xsi:type=\"enc:Array\" enc:itemType=\"xsd:int\" enc:arraySize=\"2\">"
                  "<item xsi:type=\"xsd:int\">1</item><item xsi:type=\"xsd:int\">3</item>"
                  "</return>")},
        {"an empty array", "echoIntegerArray", "<inputIntegerArray enc:arraySize=\"0\"/>",
         Response("echoIntegerArray", "<return xsi:type=\"enc:Array\" enc:itemType=\"xsd:int\" enc:arraySize=\"0\"/>")},
        {"fewer items than the size", "echoIntegerArray",
         "<inputIntegerArray enc:arraySize=\"3\"><i>1</i></inputIntegerArray>",
         SenderFault("rpc:BadArguments", mismatch)},
        {"a size that is not one", "echoIntegerArray", "<inputIntegerArray enc:arraySize=\"two\"/>",
         SenderFault("rpc:BadArguments", "Requête SOAP incorrecte : arraySize 'two' incorrect")},
        {"two dimensions", "echo2DStringArray",
         "<input2DStringArray enc:arraySize=\"2 2\"><i>a</i><i>b</i><i>c</i><i/></input2DStringArray>",
         Response("echo2DStringArray",
                  "<return xsi:type=\"enc:Array\" enc:itemType=\"xsd:string\" enc:arraySize=\"2 2\"><item "
                  "xsi:type=\"xsd:string\">a</item><item xsi:type=\"xsd:string\">b</item><item "
                  "xsi:type=\"xsd:string\">c</item><item xsi:type=\"xsd:string\"/></return>")},
        {"two dimensions, a size for one", "echo2DStringArray",
         "<input2DStringArray enc:arraySize=\"4\"><i>a</i><i>b</i><i>c</i><i/></input2DStringArray>",
         SenderFault("rpc:BadArguments", mismatch)},
        {"two dimensions, rows of text without sizes", "echo2DStringArray",
         "<input2DStringArray><i>a</i><i>b</i></input2DStringArray>",
         SenderFault("rpc:BadArguments",
                     "Requête SOAP incorrecte : un tableau à 2 dimensions sans arraySize qui en donne les tailles")},
        {"two dimensions as rows", "echo2DStringArray",
         "<input2DStringArray><r><i>a</i><i>b</i></r><r><i>c</i><i>d</i></r></input2DStringArray>",
         Response("echo2DStringArray",
                  "<return xsi:type=\"enc:Array\" enc:itemType=\"xsd:string\" enc:arraySize=\"2 2\"><item "
                  "xsi:type=\"xsd:string\">a</item><item xsi:type=\"xsd:string\">b</item><item "
                  "xsi:type=\"xsd:string\">c</item><item xsi:type=\"xsd:string\">d</item></return>")},
        {"a node type that fits", "echoStruct",
         "<inputStruct enc:nodeType=\"struct\">" + Sent("x", "1", "1.5") + "</inputStruct>",
         Response("echoStruct",
                  "<return" + kNs2 + " xsi:type=\"NS2:SOAPStruct\">" + Members("x", "1", "1.5") + "</return>")},
        {"a node type that does not", "echoString", "<inputString enc:nodeType=\"array\">x</inputString>",
         SenderFault("rpc:BadArguments",
                     "Requête SOAP incorrecte : valeur de nature 'array' pour un paramètre de nature 'simple'")},
        {"no such procedure", "echoNothing", "",
         SenderFault("rpc:ProcedureNotPresent",
                     "Aucune méthode nommée 'echoNothing' n'est supportée par l'interface 'InteropTestPortType'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string body = Request(c.Operation, c.Parts);
        Env env = CgiEnv("POST", "/soap/InteropTestPortType",
                         {{"CONTENT_TYPE", "application/soap+xml; charset=utf-8; action=\"http://soapinterop.org/\""},
                          {"CONTENT_LENGTH", std::to_string(body.size())},
                          {"SCRIPT_NAME", "/Interop.cgi"}});
        testsupport::CgiResult r = RunCgi(env, body, INTEROP_CGI_PATH);
        EXPECT_EQ(r.ExitCode, 0);
        EXPECT_EQ(r.Stdout, c.Expected);
    }
}

// The literal endpoint in SOAP 1.2 reads and writes arrays of every item
// type as repeated elements, as the SOAP 1.1 literal endpoint does.
TEST(Soap12Interop, LiteralArraysOfEveryItemType) {
    struct LiteralCase {
        const char* Operation;
        const char* Parameter;
        std::string Items;
    };
    const LiteralCase cases[] = {
        {"echoIntegerArray", "inputIntegerArray", "1|-2147483648"},
        {"echoFloatArray", "inputFloatArray", "1.5|-INF"},
        {"echoStringArray", "inputStringArray", "a|\xC3\xA9"},
    };
    for (const LiteralCase& c : cases) {
        SCOPED_TRACE(c.Operation);
        std::string items, answers;
        std::string rest = c.Items;
        for (std::size_t bar; !rest.empty(); rest = bar == std::string::npos ? "" : rest.substr(bar + 1)) {
            bar = rest.find('|');
            const std::string item = rest.substr(0, bar);
            items += std::string("<") + c.Parameter + ">" + item + "</" + c.Parameter + ">";
            answers += "<return>" + item + "</return>";
        }
        const std::string body = "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"" + kEnv12 + "\"><e:Body><" +
                                 c.Operation + " xmlns=\"http://soapinterop.org/\">" + items + "</" + c.Operation +
                                 "></e:Body></e:Envelope>";
        Env env = CgiEnv("POST", "/soap/literal/InteropTestPortType",
                         {{"CONTENT_TYPE", "application/soap+xml; charset=utf-8; action=\"http://soapinterop.org/\""},
                          {"CONTENT_LENGTH", std::to_string(body.size())},
                          {"SCRIPT_NAME", "/Interop.cgi"}});
        testsupport::CgiResult r = RunCgi(env, body, INTEROP_CGI_PATH);
        EXPECT_EQ(r.ExitCode, 0);
        EXPECT_EQ(r.Stdout, Http("200 OK", "<?xml version=\"1.0\"?>\n<env:Envelope xmlns:env=\"" + kEnv12 +
                                               "\"><env:Body><NS1:" + c.Operation +
                                               "Response xmlns:NS1=\"http://soapinterop.org/\">" + answers +
                                               "</NS1:" + c.Operation + "Response></env:Body></env:Envelope>"));
    }
}

}  // namespace

// The document/literal description and endpoint end to end: Hello.cgi run
// as a process, its output compared byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CgiOutput.h"
#include "support/CgiProcess.h"
#include "xml/XMLDoc.h"

namespace {

using testsupport::CgiEnv;
using testsupport::CgiResult;
using testsupport::Env;
using testsupport::RunCgi;

// The tests send GET requests for the descriptions and POST requests for the endpoint, and compare
// the answers with text rebuilt here from small parts. LiteralDocument derives a whole WSDL from a
// list of operations, and WsdlAnswer adds the headers. For the endpoint, Request and Wrapper make
// the body, Post runs the program, and Answer or Fault gives the full output to expect; RunCases
// does this for a table of rows. The constants are shared between what is sent and what is
// expected, so changing one changes both sides. They are initialised in the order written, and
// later ones are built from earlier ones.
const std::string kB = "http://localhost/Hello.cgi";
// Target namespace of the WSDL documents themselves, bound to tns. The schema inside has the
// interface's own namespace, bound to ns1, and the two must not be swapped.
const std::string kTarget = "http://hello-soap.example/wsdl";
// Namespace of the IWSDLPublish wrappers, and also the stem of that interface's SOAPAction.
const std::string kTypes = "http://hello-soap.example/soap/types";
// Plays two parts for IHello: the namespace of its wrappers and the SOAPAction up to the "#".
const std::string kHelloNs = "urn:HelloIntf-IHello";
const std::string kEnvNs = "http://schemas.xmlsoap.org/soap/envelope/";

// The headers have to match in order and spelling, down to the bare "Content:" line before the
// blank one. Content-Length counts bytes, so each accented letter in a French fault message adds
// two.
std::string Http(const std::string& status, const std::string& body) {
    return "Status: " + status +
           "\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nContent:\r\n\r\n" + body;
}
const std::string kOk = "200 OK";
const std::string kFailed = "500 Internal Server Error";

// --- The descriptions ---------------------------------------------------------

struct Operation {
    // The wrapper element is called Name and the answer's wrapper Name plus "Response"; messages,
    // port type and binding derive their names from it too.
    std::string Name;
    // Local elements of the request wrapper and of the response wrapper.
    std::vector<std::string> In, Out;
};

// Declares one wrapper element. `children` holds finished xs:element declarations, not names, and
// each gets a line of its own. The result ends with a line break, so calls can be strung together.
std::string Element(const std::string& indent, const std::string& name, const std::vector<std::string>& children) {
    std::string out = indent + "<xs:element name=\"" + name + "\">\n" + indent + "  <xs:complexType>\n";
    // A wrapper without children has a self-closed sequence, as for the request of SayHello; an
    // opening and a closing tag would differ from the program's output.
    if (children.empty()) {
        out += indent + "    <xs:sequence/>\n";
    } else {
        out += indent + "    <xs:sequence>\n";
        for (const std::string& child : children) out += indent + "      " + child + "\n";
        out += indent + "    </xs:sequence>\n";
    }
    return out + indent + "  </xs:complexType>\n" + indent + "</xs:element>\n";
}

// The whole literal document of an interface, as the program writes it.
std::string LiteralDocument(const std::string& intf, const std::string& ns, const std::string& action,
                            const std::vector<Operation>& operations, bool actionPerOperation) {
    // `ns` is the namespace of the schema and `action` the start of each soapAction; they are
    // separate because they are equal for IHello but not for IWSDLPublish.
    std::string out =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
        "name=\"" +
        intf + "service\" targetNamespace=\"" + kTarget + "\" xmlns:tns=\"" + kTarget +
        "\" xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" xmlns:ns1=\"" + ns + "\">\n";
    out += "  <types>\n    <xs:schema targetNamespace=\"" + ns + "\">\n";
    // Request and response wrappers alternate, operation by operation, in the order of the list.
    // The same order holds in the sections below, so the list has to follow the program's order of
    // operations.
    for (const Operation& op : operations) {
        out += Element("      ", op.Name, op.In);
        out += Element("      ", op.Name + "Response", op.Out);
    }
    out += "    </xs:schema>\n  </types>\n";
    // Message names carry the operation's position, counted from 0: SayHello at position 0 gives
    // SayHello0Request and SayHello0Response. The element they refer to has no number.
    for (std::size_t i = 0; i < operations.size(); ++i) {
        const std::string n = operations[i].Name, index = std::to_string(i);
        out += "  <message name=\"" + n + index + "Request\">\n    <part name=\"parameters\" element=\"ns1:" + n +
               "\"/>\n  </message>\n";
        out += "  <message name=\"" + n + index + "Response\">\n    <part name=\"parameters\" element=\"ns1:" + n +
               "Response\"/>\n  </message>\n";
    }
    out += "  <portType name=\"" + intf + "\">\n";
    // The names are formed as in the loop above, with the tns prefix. Both loops have to number
    // the operations alike, or the port type would refer to messages that are not there.
    for (std::size_t i = 0; i < operations.size(); ++i) {
        const std::string n = operations[i].Name, index = std::to_string(i);
        out += "    <operation name=\"" + n + "\">\n      <input message=\"tns:" + n + index +
               "Request\"/>\n      <output message=\"tns:" + n + index + "Response\"/>\n    </operation>\n";
    }
    out += "  </portType>\n  <binding name=\"" + intf + "binding\" type=\"tns:" + intf +
           "\">\n    <soap:binding style=\"document\" transport=\"http://schemas.xmlsoap.org/soap/http\"/>\n";
    for (const Operation& op : operations) {
        // With actionPerOperation the name is added, giving "urn:HelloIntf-IHello#SayHello";
        // without it each operation of the interface has the same action.
        out += "    <operation name=\"" + op.Name + "\">\n      <soap:operation soapAction=\"" + action +
               (actionPerOperation ? "#" + op.Name : std::string()) +
               "\" style=\"document\"/>\n      <input>\n        <soap:body use=\"literal\"/>\n      </input>\n"
               "      <output>\n        <soap:body use=\"literal\"/>\n      </output>\n    </operation>\n";
    }
    // The address is the literal route, "/soap/literal/" and the interface name, which is the path
    // the endpoint tests post to.
    out += "  </binding>\n  <service name=\"" + intf + "service\">\n    <port name=\"" + intf +
           "Port\" binding=\"tns:" + intf + "binding\">\n      <soap:address location=\"" + kB + "/soap/literal/" +
           intf + "\"/>\n    </port>\n  </service>\n</definitions>\n";
    return out;
}

// The program sends a line break after the document and counts it, hence the 2 added to the
// length. Http above counts only the body it is given, so it does not fit here unless the line
// break is part of that body.
std::string WsdlAnswer(const std::string& document) {
    return "Status: 200 OK\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " +
           std::to_string(document.size() + 2) + "\r\nContent:\r\n\r\n" + document + "\r\n";
}

const std::string kString = "<xs:element name=\"return\" type=\"xs:string\"/>";
// A list of strings is described as "return" repeated zero or more times, with no array element
// around it. That is the form in which GetPortTypeList answers further down.
const std::string kStrings = "<xs:element name=\"return\" type=\"xs:string\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>";

TEST(LiteralDescription, IHelloAsTheProgramSendsIt) {
    // No program path is passed to RunCgi here or below, so its default program is the one under
    // test.
    CgiResult r = RunCgi(CgiEnv("GET", "/wsdl/IHello", {{"QUERY_STRING", "binding=literal"}}));
    // ASSERT stops before the long comparison if the program failed, and prints what it wrote to
    // standard error.
    ASSERT_EQ(r.ExitCode, 0) << r.Stderr;
    EXPECT_EQ(r.Stdout, WsdlAnswer(LiteralDocument("IHello", kHelloNs, kHelloNs, {{"SayHello", {}, {kString}}}, true)));
}

// Covers what SayHello does not: several operations, parameters, and lists as results. The last
// argument is false because the four operations share one action, so the action cannot tell them
// apart.
TEST(LiteralDescription, IWSDLPublishAsTheProgramSendsIt) {
    CgiResult r = RunCgi(CgiEnv("GET", "/wsdl/IWSDLPublish", {{"QUERY_STRING", "binding=literal"}}));
    ASSERT_EQ(r.ExitCode, 0) << r.Stderr;
    EXPECT_EQ(r.Stdout,
              WsdlAnswer(LiteralDocument(
                  "IWSDLPublish", kTypes, kTypes + "-IWSDLPublish",
                  {{"GetPortTypeList", {}, {kStrings}},
                   {"GetWSDLForPortType", {"<xs:element name=\"PortType\" type=\"xs:string\"/>"}, {kString}},
                   {"GetTypeSystemsList", {}, {kStrings}},
                   {"GetXSDForTypeSystem", {"<xs:element name=\"TypeSystem\" type=\"xs:string\"/>"}, {kString}}},
                  false)));
}

// Only "binding=literal" asks for it; everything else is the rpc document,
// and an unknown interface the same not-found page.
TEST(LiteralDescription, OtherQueriesAndUnknownInterfaces) {
    const std::string rpc = RunCgi(CgiEnv("GET", "/wsdl/IHello")).Stdout;
    // Makes sure that the text to compare with really is the rpc description. Otherwise the loop
    // would also pass if each request gave the same error page.
    ASSERT_NE(rpc.find("use=\"encoded\""), std::string::npos);
    // The value is compared with its letter case, and a bad percent escape earlier in the query is
    // enough to lose a correct "binding=literal" behind it.
    for (const char* query : {"binding=rpc", "binding=Literal", "x=%zz&binding=literal", "types=1"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(RunCgi(CgiEnv("GET", "/wsdl/IHello", {{"QUERY_STRING", query}})).Stdout, rpc);
    }
    // The two answers are compared with each other, so this fixes only that the query makes no
    // difference for an unknown interface, not what the page says.
    EXPECT_EQ(RunCgi(CgiEnv("GET", "/wsdl/Foo", {{"QUERY_STRING", "binding=literal"}})).Stdout,
              RunCgi(CgiEnv("GET", "/wsdl/Foo")).Stdout);
}

// --- The endpoint -------------------------------------------------------------

const std::string kEnvelopeStart = "<?xml version=\"1.0\"?>\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + kEnvNs + "\">";

// `header` is a complete soap:Header element or nothing, and stands before the Body. Both
// arguments are inserted as they are, so a test can also send an empty Body or two elements in it.
std::string Request(const std::string& body, const std::string& header = {}) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"" + kEnvNs + "\">" + header +
           "<soap:Body>" + body + "</soap:Body></soap:Envelope>";
}
// The prefix w covers the children too: `<w:TypeSystem>` is a qualified parameter and `<PortType>`
// an unqualified one. One test uses this to show that both are read.
std::string Wrapper(const std::string& ns, const std::string& name, const std::string& children = {}) {
    return "<w:" + name + " xmlns:w=\"" + ns + "\">" + children + "</w:" + name + ">";
}

// Here the return elements have neither a prefix nor an xsi:type, unlike those of the rpc answer
// at the end.
std::string Answer(const std::string& ns, const std::string& operation, const std::string& children) {
    return Http(kOk, kEnvelopeStart + "<SOAP-ENV:Body><NS1:" + operation + "Response xmlns:NS1=\"" + ns + "\">" +
                         children + "</NS1:" + operation + "Response></SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

// `code` is the part after "SOAP-ENV:". The message goes in unescaped, so it must hold no markup
// characters. In the tables below `detail` is true only for the faults about an unknown method.
std::string Fault(const std::string& code, const std::string& message, bool detail) {
    return Http(kFailed, kEnvelopeStart + "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:" + code +
                             "</faultcode><faultstring>" + message + "</faultstring>" + (detail ? "<detail/>" : "") +
                             "</SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

// Takes the body before the action, the other way round from the fields of Case. Both are strings,
// so the compiler would not notice a mix-up.
CgiResult Post(const std::string& path, const std::string& body, const std::string& soapAction, Env extra = {}) {
    Env vars = {{"CONTENT_TYPE", "text/xml; charset=utf-8"}, {"CONTENT_LENGTH", std::to_string(body.size())}};
    // An empty action leaves the variable out altogether, which is not the same as sending an
    // empty header.
    if (!soapAction.empty()) vars.emplace_back("HTTP_SOAPACTION", soapAction);
    // The extra variables go behind the usual ones. The rows that give another CONTENT_LENGTH rely
    // on the later entry taking effect.
    for (auto& v : extra) vars.push_back(std::move(v));
    return RunCgi(CgiEnv("POST", path, vars), body);
}

// Expected is the whole output with its headers, as Answer and Fault return it. Extra can stay
// empty; it serves the rows that tamper with the request's variables.
struct Case {
    const char* Name;
    std::string Path, SoapAction, Body;
    Env Extra;
    std::string Expected;
};

// The name is only put in the trace of a failure, so it may be a sentence with spaces. The checks
// do not stop the loop, so one run shows each row that differs.
void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CgiResult r = Post(c.Path, c.Body, c.SoapAction, c.Extra);
        EXPECT_EQ(r.ExitCode, 0);
        EXPECT_EQ(r.Stderr, "");
        EXPECT_EQ(r.Stdout, c.Expected);
    }
}

// The quotation marks are part of the header's value, as SOAP 1.1 writes a SOAPAction.
const std::string kHelloAction = "\"urn:HelloIntf-IHello#SayHello\"";
const std::string kPublishAction = "\"" + kTypes + "-IWSDLPublish\"";

TEST(LiteralEndpoint, AnswersEveryOperation) {
    const std::string hello = Answer(kHelloNs, "SayHello", "<return>Hello World!</return>");
    RunCases({
        {"SayHello", "/soap/literal/IHello", kHelloAction, Request(Wrapper(kHelloNs, "SayHello")), {}, hello},
        {"the path decides, not the action",
         "/soap/literal/IHello",
         "\"urn:other#Other\"",
         Request(Wrapper(kHelloNs, "SayHello")),
         {},
         hello},
        {"no action", "/soap/literal/ihello", "", Request(Wrapper(kHelloNs, "SayHello")), {}, hello},
        {"route in capitals", "/SOAP/Literal/IHello", kHelloAction, Request(Wrapper(kHelloNs, "SayHello")), {}, hello},
        {"a default namespace, whitespace and a header that may be ignored",
         "/soap/literal/IHello",
         kHelloAction,
         Request("\n  <SayHello xmlns=\"" + kHelloNs + "\"/>\n",
                 "<soap:Header><h:Trace xmlns:h=\"urn:t\" soap:mustUnderstand=\"0\"/></soap:Header>"),
         {},
         hello},
        {"a mandatory header for another actor",
         "/soap/literal/IHello",
         kHelloAction,
         Request(Wrapper(kHelloNs, "SayHello"),
                 "<soap:Header><a:Auth xmlns:a=\"urn:a\" soap:mustUnderstand=\"1\" "
                 "soap:actor=\"urn:gateway\"/></soap:Header>"),
         {},
         hello},
        {"GetPortTypeList: one element per name",
         "/soap/literal/IWSDLPublish",
         kPublishAction,
         Request(Wrapper(kTypes, "GetPortTypeList")),
         {},
         Answer(kTypes, "GetPortTypeList",
                "<return>InquireSoap</return><return>IWSDLPublish</return><return>IHello</return>")},
        {"an unknown port type gives an empty string",
         "/soap/literal/IWSDLPublish",
         kPublishAction,
         Request(Wrapper(kTypes, "GetWSDLForPortType", "<PortType>Nothing</PortType>")),
         {},
         Answer(kTypes, "GetWSDLForPortType", "<return/>")},
        {"qualified parameters are read too",
         "/soap/literal/IWSDLPublish",
         kPublishAction,
         Request(Wrapper(kTypes, "GetXSDForTypeSystem", "<w:TypeSystem>urn:none</w:TypeSystem>")),
         {},
         Answer(kTypes, "GetXSDForTypeSystem", "<return/>")},
    });
}

// The rpc document the "/wsdl" path gives, escaped once more as the text of
// "return".
TEST(LiteralEndpoint, GetWSDLForPortTypeAnswersTheDocumentOfThePath) {
    // The expected text is taken from the program's own GET answer, so the test checks that the
    // two ways to the document agree and does not fix its content.
    std::string document = testsupport::SplitCgiOutput(RunCgi(CgiEnv("GET", "/wsdl/IHello")).Stdout).Body;
    // Guards the subtraction below: size() is unsigned, so with fewer than two bytes it would wrap
    // round to a huge length.
    ASSERT_GE(document.size(), 2u);
    // Drops the line break that the GET answer has behind the document and that the operation does
    // not return.
    document.resize(document.size() - 2);
    std::string escaped;
    // One pass over the characters, so the "&" of an entity just written is not escaped again. An
    // "&lt;" already in the document becomes "&amp;lt;", as it must to survive as text.
    for (char c : document) escaped += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
    CgiResult r = Post("/soap/literal/IWSDLPublish",
                       Request(Wrapper(kTypes, "GetWSDLForPortType", "<PortType>IHello</PortType>")), kPublishAction);
    EXPECT_EQ(r.Stdout, Answer(kTypes, "GetWSDLForPortType", "<return>" + escaped + "</return>"));
}

TEST(LiteralEndpoint, FaultsSayWhoseFaultItIs) {
    const std::string noMethod = "Aucune méthode nommée '%s' n'est supportée par l'interface '%s'";
    // Fills the two places of the message in order. Each find takes the first "%s" left, so the
    // name has to go in before the interface and must not contain "%s" itself. The copy keeps the
    // template for the next call.
    auto method = [&](const std::string& name, const std::string& intf) {
        std::string m = noMethod;
        m.replace(m.find("%s"), 2, name);
        m.replace(m.find("%s"), 2, intf);
        return m;
    };
    const std::string bad = "Requête SOAP incorrecte";
    const std::string sayHello = Request(Wrapper(kHelloNs, "SayHello"));
    // Most rows blame the client. The exception is InquireSoap, which GetPortTypeList names but
    // which has no class behind it: the request is in order, so the code is Server. The letter
    // case of the operation name counts, though that of the path does not. One length row declares
    // ten bytes more than are sent, so the program runs out of input; the other gives an empty
    // length and gets a different message.
    RunCases({
        {"an operation of another interface",
         "/soap/literal/IWSDLPublish",
         kPublishAction,
         sayHello,
         {},
         Fault("Client", method("SayHello", "IWSDLPublish"), true)},
        {"the wrapper in another namespace",
         "/soap/literal/IHello",
         kHelloAction,
         Request(Wrapper(kTypes, "SayHello")),
         {},
         Fault("Client", method("SayHello", "IHello"), true)},
        {"operation names keep their letter case",
         "/soap/literal/IHello",
         kHelloAction,
         Request(Wrapper(kHelloNs, "sayHello")),
         {},
         Fault("Client", method("sayHello", "IHello"), true)},
        {"no interface of that name",
         "/soap/literal/Nothing",
         kHelloAction,
         sayHello,
         {},
         Fault("Client", "Aucune interface recensée pour l'URL '/soap/literal/Nothing'", false)},
        {"an interface without a class",
         "/soap/literal/InquireSoap",
         "",
         sayHello,
         {},
         Fault("Server",
               "Aucune classe invoquable recensée pour implémenter l'interface inquire_v1.InquireSoap de "
               "(action/chemin soap) /soap/literal/InquireSoap",
               false)},
        {"an empty Body", "/soap/literal/IHello", kHelloAction, Request(""), {}, Fault("Client", bad, false)},
        {"two elements in the Body",
         "/soap/literal/IHello",
         kHelloAction,
         Request(Wrapper(kHelloNs, "SayHello") + Wrapper(kHelloNs, "SayHello")),
         {},
         Fault("Client", bad, false)},
        {"no Body",
         "/soap/literal/IHello",
         kHelloAction,
         "<soap:Envelope xmlns:soap=\"" + kEnvNs + "\"><soap:Header/></soap:Envelope>",
         {},
         Fault("Client", bad, false)},
        {"a Body outside the envelope namespace",
         "/soap/literal/IHello",
         kHelloAction,
         "<soap:Envelope xmlns:soap=\"" + kEnvNs + "\"><Body>" + Wrapper(kHelloNs, "SayHello") +
             "</Body></soap:Envelope>",
         {},
         Fault("Client", bad, false)},
        {"a SOAP 1.2 envelope",
         "/soap/literal/IHello",
         kHelloAction,
         "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body>" + Wrapper(kHelloNs, "SayHello") +
             "</e:Body></e:Envelope>",
         {},
         Fault("Client", bad, false)},
        {"a mandatory header",
         "/soap/literal/IHello",
         kHelloAction,
         Request(Wrapper(kHelloNs, "SayHello"),
                 "<soap:Header><a:Auth xmlns:a=\"urn:a\" soap:mustUnderstand=\"1\"/></soap:Header>"),
         {},
         Fault("MustUnderstand", "L'en-tête soap Auth n'a pu être géré car l'attribut 'mustUnderstand' est à True",
               false)},
        {"a body shorter than declared",
         "/soap/literal/IHello",
         kHelloAction,
         sayHello,
         {{"CONTENT_LENGTH", std::to_string(sayHello.size() + 10)}},
         Fault("Client", "Erreur de lecture du flux", false)},
        {"no content length",
         "/soap/literal/IHello",
         kHelloAction,
         sayHello,
         {{"CONTENT_LENGTH", ""}},
         Fault("Client", "Erreur d'écriture dans le flux", false)},
        {"the empty name after the prefix",
         "/soap/literal/",
         "",
         sayHello,
         {},
         Fault("Client", "Aucune interface recensée pour l'URL '/soap/literal/'", false)},
    });
}

// The parser's message is not spelled out in full, so the answer is split and only the parts that
// matter are checked: the fault code, the line and the absence of a detail element.
TEST(LiteralEndpoint, ABodyThatIsNotXmlIsTheClientsFault) {
    CgiResult r = Post("/soap/literal/IHello", "<x", kHelloAction);
    const testsupport::CgiOutput answer = testsupport::SplitCgiOutput(r.Stdout);
    EXPECT_EQ(answer.Status, "500 Internal Server Error");
    const std::string start =
        kEnvelopeStart + "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Client</faultcode><faultstring>";
    // rfind from position 0 can only match at the very start, so this is a test for a prefix. The
    // body is printed if it fails.
    EXPECT_EQ(answer.Body.rfind(start, 0), 0u) << answer.Body;
    EXPECT_NE(answer.Body.find("Ligne: 1"), std::string::npos) << answer.Body;
    EXPECT_EQ(answer.Body.find("<detail"), std::string::npos) << answer.Body;
}

// The rpc endpoint beside it answers as before, whatever the literal one
// answered just before in the same process.
TEST(LiteralEndpoint, TheRpcEndpointIsUntouched) {
    const std::string rpcCall =
        R"(<?xml version="1.0"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/">)"
        R"(<SOAP-ENV:Body><NS1:SayHello xmlns:NS1="urn:HelloIntf-IHello"/></SOAP-ENV:Body></SOAP-ENV:Envelope>)";
    // The rpc answer differs from the literal one in its namespaces, its encodingStyle and the
    // xsi:type on the result, so a mix-up of the two styles cannot pass this comparison.
    const std::string rpcAnswer = Http(
        kOk,
        "<?xml version=\"1.0\"?>\n"
        R"(<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/")"
        R"( xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")"
        R"( xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/">)"
        R"(<SOAP-ENV:Body SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">)"
        R"(<NS1:SayHelloResponse xmlns:NS1="urn:HelloIntf-IHello"><return xsi:type="xsd:string">Hello World!</return>)"
        R"(</NS1:SayHelloResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>)");
    // An rpc call follows a literal request that fails and one that succeeds, and the second round
    // starts after both. The literal answers are only searched for a sign of how they ended, since
    // other tests compare them in full.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_NE(Post("/soap/literal/IHello", "<x", kHelloAction).Stdout.find("SOAP-ENV:Client"), std::string::npos);
        EXPECT_EQ(Post("/soap/IHello", rpcCall, kHelloAction).Stdout, rpcAnswer);
        EXPECT_NE(
            Post("/soap/literal/IHello", Request(Wrapper(kHelloNs, "SayHello")), kHelloAction).Stdout.find("<return>"),
            std::string::npos);
        // This time without a SOAPAction: the rpc endpoint has to give the same bytes from the
        // path and the body alone.
        EXPECT_EQ(Post("/soap/IHello", rpcCall, "").Stdout, rpcAnswer);
    }
}

}  // namespace

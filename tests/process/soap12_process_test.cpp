// SOAP 1.2 at Hello.cgi's endpoints, run as a process: the exact answers to
// requests sent as application/soap+xml, beside the SOAP 1.1 answers that do
// not change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CgiProcess.h"
#include "support/SoapMessages.h"

namespace {

using testsupport::CgiEnv;
using testsupport::CgiResult;
using testsupport::Env;
using testsupport::RunCgi;

const std::string kEnv12 = "http://www.w3.org/2003/05/soap-envelope";
const std::string kEnv11 = "http://schemas.xmlsoap.org/soap/envelope/";
const std::string kRole = kEnv12 + "/role/";
const std::string kSoap12Type = "application/soap+xml; charset=utf-8";

const std::string kRpcOpen =
    "<?xml version=\"1.0\"?>\n<env:Envelope xmlns:env=\"" + kEnv12 +
    "\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:enc=\"http://www.w3.org/2003/05/soap-encoding\" xmlns:rpc=\"http://www.w3.org/2003/05/soap-rpc\">";
const std::string kLiteralOpen = "<?xml version=\"1.0\"?>\n<env:Envelope xmlns:env=\"" + kEnv12 + "\">";

std::string Http(const std::string& status, const std::string& contentType, const std::string& body) {
    return "Status: " + status + "\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nContent:\r\n\r\n" + body;
}
std::string Ok(const std::string& body) { return Http("200 OK", kSoap12Type, body); }

std::string Request(const std::string& body, const std::string& header = {}) {
    return "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"" + kEnv12 + "\">" + header + "<e:Body>" + body +
           "</e:Body></e:Envelope>";
}

std::string RpcAnswer(const std::string& ns, const std::string& operation, const std::string& result) {
    return Ok(kRpcOpen + "<env:Body><NS1:" + operation + "Response xmlns:NS1=\"" + ns +
              "\" env:encodingStyle=\"http://www.w3.org/2003/05/soap-encoding\">" + result +
              "<rpc:result>return</rpc:result></NS1:" + operation + "Response></env:Body></env:Envelope>");
}

struct Fault {
    std::string Code, Subcode, Reason, Header, Role;
    bool Literal;
};
std::string FaultAnswer(const Fault& f) {
    std::string body = (f.Literal ? kLiteralOpen : kRpcOpen) + f.Header +
                       "<env:Body><env:Fault><env:Code><env:Value>env:" + f.Code + "</env:Value>";
    if (!f.Subcode.empty()) body += "<env:Subcode><env:Value>" + f.Subcode + "</env:Value></env:Subcode>";
    body += "</env:Code><env:Reason><env:Text xml:lang=\"fr\">" + f.Reason + "</env:Text></env:Reason>";
    if (!f.Role.empty()) body += "<env:Role>" + f.Role + "</env:Role>";
    body += "</env:Fault></env:Body></env:Envelope>";
    return Http(f.Code == "Sender" ? "400 Bad Request" : "500 Internal Server Error", kSoap12Type, body);
}
std::string FaultAnswer(const std::string& code, const std::string& subcode, const std::string& reason,
                        const std::string& header = {}, const std::string& role = {}, bool literal = false) {
    return FaultAnswer(Fault{code, subcode, reason, header, role, literal});
}

const std::string kHello = "urn:HelloIntf-IHello";
const std::string kHelloAnswer = RpcAnswer(kHello, "SayHello", "<return xsi:type=\"xsd:string\">Hello World!</return>");
const std::string kSayHello = Request("<m:SayHello xmlns:m=\"" + kHello + "\"/>");
const std::string kMustUnderstandReason =
    "L'en-tête soap Trace n'a pu être géré car l'attribut 'mustUnderstand' est à True";
const std::string kNotUnderstood =
    "<env:Header><env:NotUnderstood xmlns:NS1=\"urn:trace\" qname=\"NS1:Trace\"/></env:Header>";

std::string TraceHeader(const std::string& attributes) {
    return "<e:Header><t:Trace xmlns:t=\"urn:trace\" " + attributes + ">1</t:Trace></e:Header>";
}

struct Case {
    const char* Name;
    std::string Path, ContentType, Body;
    Env Extra;
    std::string Expected;
};

CgiResult Post(const Case& c) {
    Env vars = {{"CONTENT_TYPE", c.ContentType}, {"CONTENT_LENGTH", std::to_string(c.Body.size())}};
    for (const auto& v : c.Extra) vars.push_back(v);
    return RunCgi(CgiEnv("POST", c.Path, vars), c.Body);
}

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CgiResult r = Post(c);
        EXPECT_EQ(r.ExitCode, 0);
        EXPECT_EQ(r.Stderr, "");
        EXPECT_EQ(r.Stdout, c.Expected);
    }
}

const std::string kTypeWithAction = "application/soap+xml; charset=utf-8; action=\"urn:HelloIntf-IHello#SayHello\"";

TEST(Soap12Hello, Calls) {
    const std::string literal = Ok(kLiteralOpen + "<env:Body><NS1:SayHelloResponse xmlns:NS1=\"" + kHello +
                                   "\"><return>Hello World!</return></NS1:SayHelloResponse></env:Body></env:Envelope>");
    const std::string types = "http://hello-soap.example/soap/types";
    RunCases({
        {"by the action parameter", "/soap", kTypeWithAction, kSayHello, {}, kHelloAnswer},
        {"by the path", "/soap/IHello", "application/soap+xml", kSayHello, {}, kHelloAnswer},
        {"the action parameter before a SOAPAction header",
         "/soap",
         kTypeWithAction,
         kSayHello,
         {{"HTTP_SOAPACTION", "\"urn:other\""}},
         kHelloAnswer},
        {"media type in capitals, action unquoted",
         "/soap",
         "Application/SOAP+XML;action=urn:HelloIntf-IHello#SayHello",
         kSayHello,
         {},
         kHelloAnswer},
        {"literal", "/soap/literal/IHello", "application/soap+xml", kSayHello, {}, literal},
        {"an array result",
         "/soap/IWSDLPublish",
         "application/soap+xml",
         Request("<GetPortTypeList/>"),
         {},
         RpcAnswer(types, "GetPortTypeList",
                   "<return xsi:type=\"enc:Array\" enc:itemType=\"xsd:string\" enc:arraySize=\"3\"><item>InquireSoap"
                   "</item><item>IWSDLPublish</item><item>IHello</item></return>")},
        {"a string argument",
         "/soap/IWSDLPublish",
         "application/soap+xml",
         Request("<GetXSDForTypeSystem><TypeSystem>x</TypeSystem></GetXSDForTypeSystem>"),
         {},
         RpcAnswer(types, "GetXSDForTypeSystem", "<return xsi:type=\"xsd:string\"/>")},
    });
}

TEST(Soap12Hello, VersionsAndContentTypes) {
    const std::string upgrade =
        "<env:Header><env:Upgrade><env:SupportedEnvelope qname=\"env:Envelope\"/><env:SupportedEnvelope "
        "xmlns:NS1=\"" +
        kEnv11 + "\" qname=\"NS1:Envelope\"/></env:Upgrade></env:Header>";
    const Fault mismatch{
        "VersionMismatch", "", "Requête SOAP incorrecte : enveloppe d'une version de SOAP non prise en charge",
        upgrade,           "", false};
    const std::string soap11 =
        "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"" + kEnv11 + "\"><s:Body><SayHello/></s:Body></s:Envelope>";
    const std::string soap11Answer = testsupport::Http("200 OK", testsupport::kHelloResponse);
    const std::string other = "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"urn:other\"><e:Body/></e:Envelope>";
    RunCases({
        {"another namespace", "/soap/IHello", "application/soap+xml", other, {}, FaultAnswer(mismatch)},
        {"no Envelope at all", "/soap/IHello", "application/soap+xml", "<Envelope/>", {}, FaultAnswer(mismatch)},
        {"a SOAP 1.1 envelope sent as SOAP 1.2 is answered as SOAP 1.1",
         "/soap/IHello",
         "application/soap+xml",
         soap11,
         {},
         soap11Answer},
        {"a SOAP 1.2 envelope sent as text/xml is SOAP 1.1's bad request",
         "/soap/IHello",
         "text/xml",
         kSayHello,
         {},
         testsupport::Http("500 Internal Server Error", testsupport::ConverterFault("Requête SOAP incorrecte"))},
        {"not well-formed",
         "/soap/IHello",
         "application/soap+xml",
         "<e:Envelope",
         {},
         FaultAnswer("Sender", "", "unclosed token&#13;\nLigne: 1&#13;\n&lt;e:Envelope")},
    });
}

TEST(Soap12Hello, Faults) {
    const std::string bad = "Requête SOAP incorrecte";
    RunCases({
        {"no such procedure",
         "/soap/IHello",
         "application/soap+xml",
         Request("<SayGoodbye/>"),
         {},
         FaultAnswer("Sender", "rpc:ProcedureNotPresent",
                     "Aucune méthode nommée 'SayGoodbye' n'est supportée par l'interface 'IHello'")},
        {"no such interface",
         "/soap/INothing",
         "application/soap+xml",
         kSayHello,
         {},
         FaultAnswer("Sender", "", "Aucune interface recensée pour l'URL '/soap/INothing'")},
        {"no such action",
         "/soap",
         "application/soap+xml; action=\"urn:nothing\"",
         kSayHello,
         {},
         FaultAnswer("Sender", "", "Aucune interface recensée pour l'action soap 'urn:nothing'")},
        {"an interface without a class is the Receiver's",
         "/soap/InquireSoap",
         "application/soap+xml",
         kSayHello,
         {},
         FaultAnswer("Receiver", "",
                     "Aucune classe invoquable recensée pour implémenter l'interface inquire_v1.InquireSoap de "
                     "(action/chemin soap) /soap/InquireSoap")},
        {"an unknown encoding",
         "/soap/IHello",
         "application/soap+xml",
         Request("<SayHello xmlns:e=\"" + kEnv12 + "\" e:encodingStyle=\"urn:mine\"/>"),
         {},
         FaultAnswer("DataEncodingUnknown", "", "EncodingStyle urn:mine SOAP non pris en charge")},
        {"an empty Body", "/soap/IHello", "application/soap+xml", Request(""), {}, FaultAnswer("Sender", "", bad)},
        {"two elements in the Body",
         "/soap/IHello",
         "application/soap+xml",
         Request("<SayHello/><SayHello/>"),
         {},
         FaultAnswer("Sender", "", bad)},
        {"text beside the call",
         "/soap/IHello",
         "application/soap+xml",
         Request("x<SayHello/>"),
         {},
         FaultAnswer("Sender", "", bad)},
        {"no Body",
         "/soap/IHello",
         "application/soap+xml",
         "<e:Envelope xmlns:e=\"" + kEnv12 + "\"/>",
         {},
         FaultAnswer("Sender", "", bad)},
        {"an element after the Body",
         "/soap/IHello",
         "application/soap+xml",
         "<e:Envelope xmlns:e=\"" + kEnv12 + "\"><e:Body><SayHello/></e:Body><e:Header/></e:Envelope>",
         {},
         FaultAnswer("Sender", "", bad)},
        {"two Bodies",
         "/soap/IHello",
         "application/soap+xml",
         "<e:Envelope xmlns:e=\"" + kEnv12 + "\"><e:Body><SayHello/></e:Body><e:Body/></e:Envelope>",
         {},
         FaultAnswer("Sender", "", "Plusieurs éléments de corps ne sont pas pris en charge")},
        {"a literal wrapper in no namespace",
         "/soap/literal/IHello",
         "application/soap+xml",
         Request("<SayHello/>"),
         {},
         FaultAnswer("Sender", "", "Aucune méthode nommée 'SayHello' n'est supportée par l'interface 'IHello'", "", "",
                     true)},
    });
}

TEST(Soap12Hello, HeaderBlocks) {
    const Fault notUnderstood{"MustUnderstand", "", kMustUnderstandReason, kNotUnderstood, "", false};
    Fault withRole = notUnderstood;
    withRole.Role = kRole + "next";
    RunCases({
        {"mandatory, no role: the ultimate receiver's",
         "/soap/IHello",
         "application/soap+xml",
         Request("<SayHello/>", TraceHeader("e:mustUnderstand=\"true\"")),
         {},
         FaultAnswer(notUnderstood)},
        {"mandatory, for the ultimate receiver",
         "/soap/IHello",
         "application/soap+xml",
         Request("<SayHello/>", TraceHeader("e:mustUnderstand=\"1\" e:role=\"" + kRole + "ultimateReceiver\"")),
         {},
         FaultAnswer("MustUnderstand", "", kMustUnderstandReason, kNotUnderstood, kRole + "ultimateReceiver")},
        {"mandatory, for the next node",
         "/soap/IHello",
         "application/soap+xml",
         Request("<SayHello/>", TraceHeader("e:mustUnderstand=\"true\" e:role=\"" + kRole + "next\"")),
         {},
         FaultAnswer(withRole)},
        {"mandatory, for no node",
         "/soap/IHello",
         "application/soap+xml",
         Request("<SayHello/>", TraceHeader("e:mustUnderstand=\"true\" e:role=\"" + kRole + "none\"")),
         {},
         kHelloAnswer},
        {"mandatory, for another role",
         "/soap/IHello",
         "application/soap+xml",
         Request("<SayHello/>", TraceHeader("e:mustUnderstand=\"true\" e:role=\"urn:auditor\"")),
         {},
         kHelloAnswer},
        {"relayed, for another role",
         "/soap/IHello",
         "application/soap+xml",
         Request("<SayHello/>", TraceHeader("e:mustUnderstand=\"true\" e:relay=\"true\" e:role=\"urn:auditor\"")),
         {},
         kHelloAnswer},
        {"relayed, for the next node, optional",
         "/soap/IHello",
         "application/soap+xml",
         Request("<SayHello/>", TraceHeader("e:relay=\"true\" e:role=\"" + kRole + "next\"")),
         {},
         kHelloAnswer},
        {"optional",
         "/soap/IHello",
         "application/soap+xml",
         Request("<SayHello/>", TraceHeader("e:mustUnderstand=\"false\"")),
         {},
         kHelloAnswer},
        {"a mustUnderstand without the envelope's namespace is no such attribute",
         "/soap/IHello",
         "application/soap+xml",
         Request("<SayHello/>", TraceHeader("mustUnderstand=\"true\"")),
         {},
         kHelloAnswer},
        {"every block not understood is named",
         "/soap/IHello",
         "application/soap+xml",
         Request("<SayHello/>",
                 "<e:Header><t:Trace xmlns:t=\"urn:trace\" e:mustUnderstand=\"true\"/><u:Auth "
                 "xmlns:u=\"urn:auth\" e:mustUnderstand=\"true\"/></e:Header>"),
         {},
         FaultAnswer("MustUnderstand", "", kMustUnderstandReason,
                     "<env:Header><env:NotUnderstood xmlns:NS1=\"urn:trace\" qname=\"NS1:Trace\"/><env:NotUnderstood "
                     "xmlns:NS1=\"urn:auth\" qname=\"NS1:Auth\"/></env:Header>")},
        {"a header fault comes before the Body's",
         "/soap/IHello",
         "application/soap+xml",
         Request("<SayGoodbye/>", TraceHeader("e:mustUnderstand=\"true\"")),
         {},
         FaultAnswer(notUnderstood)},
        {"mustUnderstand that is no boolean",
         "/soap/IHello",
         "application/soap+xml",
         Request("<SayHello/>", TraceHeader("e:mustUnderstand=\"yes\"")),
         {},
         FaultAnswer("Sender", "", "Requête SOAP incorrecte : valeur 'yes' incorrecte pour l'attribut mustUnderstand")},
        {"the literal endpoint too",
         "/soap/literal/IHello",
         "application/soap+xml",
         Request("<SayHello xmlns=\"" + kHello + "\"/>", TraceHeader("e:mustUnderstand=\"true\"")),
         {},
         FaultAnswer("MustUnderstand", "", kMustUnderstandReason, kNotUnderstood, "", true)},
    });
}

}  // namespace

namespace {

// The descriptions with the SOAP 1.2 binding: the SOAP 1.1 ones' text with
// the binding's elements in its own namespace and SOAP 1.2's encoding.
TEST(Soap12Description, IHelloRpcAsTheProgramSendsIt) {
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
        "name=\"IHelloservice\" targetNamespace=\"http://hello-soap.example/wsdl\" "
        "xmlns:tns=\"http://hello-soap.example/wsdl\" xmlns:soap12=\"http://schemas.xmlsoap.org/wsdl/soap12/\" "
        "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\" "
        "xmlns:mime=\"http://schemas.xmlsoap.org/wsdl/mime/\">\n"
        "  <message name=\"SayHello0Request\"/>\n"
        "  <message name=\"SayHello0Response\">\n"
        "    <part name=\"return\" type=\"xs:string\"/>\n"
        "  </message>\n"
        "  <portType name=\"IHello\">\n"
        "    <operation name=\"SayHello\">\n"
        "      <input message=\"tns:SayHello0Request\"/>\n"
        "      <output message=\"tns:SayHello0Response\"/>\n"
        "    </operation>\n"
        "  </portType>\n"
        "  <binding name=\"IHellobinding\" type=\"tns:IHello\">\n"
        "    <soap12:binding style=\"rpc\" transport=\"http://schemas.xmlsoap.org/soap/http\"/>\n"
        "    <operation name=\"SayHello\">\n"
        "      <soap12:operation soapAction=\"urn:HelloIntf-IHello#SayHello\" style=\"rpc\"/>\n"
        "      <input>\n"
        "        <soap12:body use=\"encoded\" encodingStyle=\"http://www.w3.org/2003/05/soap-encoding\" "
        "namespace=\"urn:HelloIntf-IHello\"/>\n"
        "      </input>\n"
        "      <output>\n"
        "        <soap12:body use=\"encoded\" encodingStyle=\"http://www.w3.org/2003/05/soap-encoding\" "
        "namespace=\"urn:HelloIntf-IHello\"/>\n"
        "      </output>\n"
        "    </operation>\n"
        "  </binding>\n"
        "  <service name=\"IHelloservice\">\n"
        "    <port name=\"IHelloPort\" binding=\"tns:IHellobinding\">\n"
        "      <soap12:address location=\"http://localhost/Hello.cgi/soap/IHello\"/>\n"
        "    </port>\n"
        "  </service>\n"
        "</definitions>\n\r\n";
    CgiResult r = RunCgi(CgiEnv("GET", "/wsdl/IHello", {{"QUERY_STRING", "soap=1.2"}}));
    EXPECT_EQ(r.Stdout, "Status: 200 OK\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " +
                            std::to_string(document.size()) + "\r\nContent:\r\n\r\n" + document);
}

// Every binding element moves to SOAP 1.2's binding, the literal document's
// too; an unknown interface is the same not-found page.
TEST(Soap12Description, EveryDocumentAndQuery) {
    for (const char* query : {"soap=1.2", "binding=literal&soap=1.2", "soap=1.2&binding=literal"}) {
        for (const char* name : {"IHello", "IWSDLPublish"}) {
            SCOPED_TRACE(std::string(name) + "?" + query);
            const std::string text =
                RunCgi(CgiEnv("GET", std::string("/wsdl/") + name, {{"QUERY_STRING", query}})).Stdout;
            EXPECT_EQ(text.find("<soap:"), std::string::npos);
            EXPECT_EQ(text.find("wsdl/soap/"), std::string::npos);
            EXPECT_NE(text.find("<soap12:binding"), std::string::npos);
            EXPECT_NE(text.find("<soap12:address"), std::string::npos);
            EXPECT_EQ(text.find("use=\"encoded\"") == std::string::npos,
                      std::string_view(query).find("literal") != std::string_view::npos);
        }
    }
    EXPECT_EQ(RunCgi(CgiEnv("GET", "/wsdl/Foo", {{"QUERY_STRING", "soap=1.2"}})).Stdout,
              RunCgi(CgiEnv("GET", "/wsdl/Foo")).Stdout);
    EXPECT_EQ(RunCgi(CgiEnv("GET", "/wsdl/IHello", {{"QUERY_STRING", "soap=1.1"}})).Stdout,
              RunCgi(CgiEnv("GET", "/wsdl/IHello")).Stdout);
}

}  // namespace

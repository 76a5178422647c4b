// The WSDL documents as a client receives them from the real program: every
// element, attribute, prefix and order, compared as parsed trees (the
// indentation is free), with the target namespace and ports the program
// itself supplies.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "support/CgiOutput.h"
#include "support/CgiProcess.h"
#include "support/SoapMessages.h"
#include "support/XmlTree.h"
#include "xml/XMLDoc.h"

namespace {

using testsupport::ExpectSameTree;

using testsupport::CgiEnv;
using testsupport::CgiResult;
using testsupport::RunCgi;

// Base of the port addresses expected under the default environment of CgiEnv: kB + "/soap/IHello"
// is the address of IHello.
const std::string kB = "http://localhost/Hello.cgi";
const std::string kTarget = "http://hello-soap.example/wsdl";
// Serves three ends: the schema's target namespace, the namespace of the method elements in calls
// and answers, and, with "-IWSDLPublish" added, the SOAP action.
const std::string kTypes = "http://hello-soap.example/soap/types";

std::string Body(const CgiResult& result) { return testsupport::SplitCgiOutput(result.Stdout).Body; }

// Builds the start tag alone; the caller adds the content and the end tag. `extra` goes in as
// written, so it must begin with a blank.
std::string Root(const std::string& name, const std::string& target, const std::string& extra = {}) {
    std::string out =
        R"(<definitions xmlns="http://schemas.xmlsoap.org/wsdl/" xmlns:xs="http://www.w3.org/2001/XMLSchema" name=")" +
        name + "\"";
    // Without a target both the attribute and the "tns" prefix are left out, so references in such
    // a document must have no prefix either.
    if (!target.empty()) out += " targetNamespace=\"" + target + "\" xmlns:tns=\"" + target + "\"";
    return out +
           R"( xmlns:soap="http://schemas.xmlsoap.org/wsdl/soap/" xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/" xmlns:mime="http://schemas.xmlsoap.org/wsdl/mime/")" +
           extra + ">";
}

// The document of IHello; `tns` is "tns:" or, without a target namespace, empty.
std::string HelloDocument(const std::string& target, const std::string& tns, const std::string& ports) {
    // Shared by the input and the output of the binding, whose bodies are the same.
    const std::string body =
        R"(<soap:body use="encoded" encodingStyle="http://schemas.xmlsoap.org/soap/encoding/" namespace="urn:HelloIntf-IHello"/>)";
    // The digit in a message name is the operation's position in its interface, counted from 0:
    // SayHello is the first, hence "SayHello0Request". That message has no part because the
    // operation takes no parameter.
    return "<?xml version=\"1.0\"?>" + Root("IHelloservice", target) + R"(
  <message name="SayHello0Request"/>
  <message name="SayHello0Response"><part name="return" type="xs:string"/></message>
  <portType name="IHello">
    <operation name="SayHello">
      <input message=")" +
           tns + R"(SayHello0Request"/>
      <output message=")" +
           tns + R"(SayHello0Response"/>
    </operation>
  </portType>
  <binding name="IHellobinding" type=")" +
           tns + R"(IHello">
    <soap:binding style="rpc" transport="http://schemas.xmlsoap.org/soap/http"/>
    <operation name="SayHello">
      <soap:operation soapAction="urn:HelloIntf-IHello#SayHello" style="rpc"/>
      <input>)" +
           body + R"(</input>
      <output>)" +
           body + R"(</output>
    </operation>
  </binding>
  <service name="IHelloservice">)" +
           ports + R"(</service>
</definitions>)";
}

TEST(WsdlDocument, IHelloAsTheProgramSendsIt) {
    CgiResult result = RunCgi(CgiEnv("GET", "/wsdl/IHello"));
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    std::string body = Body(result);
    // The tree comparison leaves the layout free, so the raw start is checked here: the
    // declaration with its encoding, one line feed, then the root element.
    EXPECT_EQ(body.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<definitions ", 0), 0u) << body;
    ExpectSameTree(HelloDocument(kTarget, "tns:",
                                 R"(<port name="IHelloPort" binding="tns:IHellobinding"><soap:address location=")" +
                                     kB + R"(/soap/IHello"/></port>)"),
                   body);
}

TEST(WsdlDocument, IWSDLPublishAsTheProgramSendsIt) {
    CgiResult result = RunCgi(CgiEnv("GET", "/wsdl/IWSDLPublish"));
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    // One action for the whole interface, without the "#SayHello" kind of ending that IHello has,
    // so the action cannot tell which of the four methods is meant.
    const std::string action = kTypes + "-IWSDLPublish";
    const std::string body =
        R"(<soap:body use="encoded" encodingStyle="http://schemas.xmlsoap.org/soap/encoding/" namespace=")" + kTypes +
        R"("/>)";
    // The four operations differ in their name alone; action and body are captured by reference
    // from this test.
    auto bindingOp = [&](const std::string& method) {
        return R"(<operation name=")" + method + R"("><soap:operation soapAction=")" + action + R"(" style="rpc"/>)" +
               "<input>" + body + "</input><output>" + body + "</output></operation>";
    };
    // Two prefixes are in play: "tns" for messages, port type and binding, "ns1" for the array
    // type, which belongs to the namespace of the types. The message numbers run from 0 to 3 in
    // the order of the operations, so inserting or moving one renames the messages after it.
    std::string expected =
        "<?xml version=\"1.0\"?>" + Root("IWSDLPublishservice", kTarget, " xmlns:ns1=\"" + kTypes + "\"") + R"(
  <types>
    <xs:schema targetNamespace=")" +
        kTypes + R"(" xmlns=")" + kTypes + R"(">
      <xs:import namespace="http://schemas.xmlsoap.org/soap/encoding/"/>
      <xs:complexType name="TWideStringDynArray">
        <xs:complexContent>
          <xs:restriction base="soapenc:Array">
            <xs:attribute ref="soapenc:arrayType" xmlns:n1="http://schemas.xmlsoap.org/wsdl/" n1:arrayType="xs:string[]"/>
          </xs:restriction>
        </xs:complexContent>
      </xs:complexType>
    </xs:schema>
  </types>
  <message name="GetPortTypeList0Request"/>
  <message name="GetPortTypeList0Response"><part name="return" type="ns1:TWideStringDynArray"/></message>
  <message name="GetWSDLForPortType1Request"><part name="PortType" type="xs:string"/></message>
  <message name="GetWSDLForPortType1Response"><part name="return" type="xs:string"/></message>
  <message name="GetTypeSystemsList2Request"/>
  <message name="GetTypeSystemsList2Response"><part name="return" type="ns1:TWideStringDynArray"/></message>
  <message name="GetXSDForTypeSystem3Request"><part name="TypeSystem" type="xs:string"/></message>
  <message name="GetXSDForTypeSystem3Response"><part name="return" type="xs:string"/></message>
  <portType name="IWSDLPublish">
    <operation name="GetPortTypeList"><input message="tns:GetPortTypeList0Request"/><output message="tns:GetPortTypeList0Response"/></operation>
    <operation name="GetWSDLForPortType"><input message="tns:GetWSDLForPortType1Request"/><output message="tns:GetWSDLForPortType1Response"/></operation>
    <operation name="GetTypeSystemsList"><input message="tns:GetTypeSystemsList2Request"/><output message="tns:GetTypeSystemsList2Response"/></operation>
    <operation name="GetXSDForTypeSystem"><input message="tns:GetXSDForTypeSystem3Request"/><output message="tns:GetXSDForTypeSystem3Response"/></operation>
  </portType>
  <binding name="IWSDLPublishbinding" type="tns:IWSDLPublish">
    <soap:binding style="rpc" transport="http://schemas.xmlsoap.org/soap/http"/>
    )" + bindingOp("GetPortTypeList") +
        bindingOp("GetWSDLForPortType") + bindingOp("GetTypeSystemsList") + bindingOp("GetXSDForTypeSystem") + R"(
  </binding>
  <service name="IWSDLPublishservice">
    <port name="IWSDLPublishPort" binding="tns:IWSDLPublishbinding"><soap:address location=")" +
        kB + R"(/soap/IWSDLPublish"/></port>
  </service>
</definitions>)";
    ExpectSameTree(expected, Body(result));
}

// --- The publishing service through the SOAP endpoint ------------------------

const std::string kEnvelopeStart =
    "<?xml version=\"1.0\"?>\n"
    R"(<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/")"
    R"( xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")"
    R"( xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/">)";

// A call as an encoder writes it: `arguments` inside the method element,
// `before` and `after` beside it in the Body (independent elements).
std::string PublishCall(const std::string& operation, const std::string& arguments, const std::string& before = {},
                        const std::string& after = {}) {
    // The prefixes used inside the fragments, xsi and SOAP-ENC, are declared by kEnvelopeStart, so
    // arguments and independent elements can use them without declaring them.
    return kEnvelopeStart + R"(<SOAP-ENV:Body SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">)" +
           before + "<NS1:" + operation + " xmlns:NS1=\"" + kTypes + "\">" + arguments + "</NS1:" + operation + ">" +
           after + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// `program` lets a test call a copy that has its own files beside it; the default is the built
// program.
CgiResult Call(const std::string& envelope, const testsupport::Env& extra = {},
               const std::string& program = HELLO_CGI_PATH) {
    // The action is sent inside double quotes, as part of the header's value.
    testsupport::Env vars = {{"CONTENT_TYPE", "text/xml; charset=utf-8"},
                             {"CONTENT_LENGTH", std::to_string(envelope.size())},
                             {"HTTP_SOAPACTION", "\"" + kTypes + "-IWSDLPublish\""}};
    // Added last, so a name given here comes after the default of the same name.
    for (const auto& v : extra) vars.push_back(v);
    CgiResult result = RunCgi(CgiEnv("POST", "/soap/IWSDLPublish", vars), envelope, program);
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and does not compile
    // in a function that returns one. The check holds for faults too, which also end with exit
    // code 0.
    EXPECT_EQ(result.ExitCode, 0) << result.Stderr;
    return result;
}

using testsupport::Http;

// Escapes text as the answer carries it inside an element: "a<b" becomes "a&lt;b". A carriage
// return needs a character reference, because an XML parser turns a raw CR LF into a single LF and
// the client would get a changed document. Line feeds and quotes stay as they are.
std::string EscapedText(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\r': out += "&#13;"; break;
            default: out += c;
        }
    }
    return out;
}

// The whole answer of a string operation that returns `text`.
std::string StringAnswer(const std::string& operation, const std::string& text) {
    // A document travels as escaped text in the return element, not as nested XML, so the client
    // gets it back as one string.
    return Http("200 OK", kEnvelopeStart +
                              R"(<SOAP-ENV:Body SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">)" +
                              "<NS1:" + operation + "Response xmlns:NS1=\"" + kTypes +
                              "\"><return xsi:type=\"xsd:string\">" + EscapedText(text) +
                              "</return></NS1:" + operation + "Response></SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

// `message` is inserted without escaping, so it has to be valid XML text already, in UTF-8.
std::string ConverterFault(const std::string& message) {
    return Http("500 Internal Server Error",
                kEnvelopeStart +
                    "<SOAP-ENV:Body><SOAP-ENV:Fault><faultactor/><faultcode>SOAP-ENV:Server</faultcode><faultstring>" +
                    message + "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

// The document that GET /wsdl/NAME sends (its one line, without the CR LF).
std::string FetchedDocument(const std::string& name, const testsupport::Env& extra = {},
                            const std::string& program = HELLO_CGI_PATH) {
    // To compare the result with an answer from Call, pass the same variables and the same program
    // to both, since the document depends on them.
    CgiResult result = RunCgi(CgiEnv("GET", "/wsdl/" + name, extra), {}, program);
    std::string body = Body(result);
    EXPECT_GE(body.size(), 2u);
    // Cuts the closing CR LF. If the body has fewer than two bytes, the unsigned subtraction wraps
    // to a huge count and substr returns the whole body, so a failed fetch is reported by the
    // check above and throws nothing.
    return body.substr(0, body.size() - 2);
}

// The name is not escaped, so it must hold no markup characters.
std::string PortTypeArgument(const std::string& name) {
    return "<PortType xsi:type=\"xsd:string\">" + name + "</PortType>";
}

// Through the SOAP endpoint the publishing service answers with the very
// document the "/wsdl" path gives: same target namespace, same ports.
TEST(WsdlThroughSoap, IsTheDocumentOfTheWsdlPath) {
    // The rows cover a name in small letters, the service describing itself, an interface that is
    // listed but has no class to call, and changed server variables.
    struct Case {
        std::string Name;
        testsupport::Env Extra;
    } cases[] = {
        {"IHello", {}},
        {"ihello", {}},
        {"IWSDLPublish", {}},
        {"InquireSoap", {}},
        {"IHello", {{"SERVER_PORT", "8080"}, {"HTTP_HOST", "example.org"}}},
        {"IHello", {{"SERVER_PORT", "443"}}},
    };
    for (const Case& c : cases) {
        std::string document = FetchedDocument(c.Name, c.Extra);
        // Guards against an empty agreement: a "/wsdl" path the program does not know gets an
        // answer without a document, and comparing with that would prove nothing about the ports.
        ASSERT_NE(document.find("<soap:address location="), std::string::npos) << c.Name;
        EXPECT_EQ(Call(PublishCall("GetWSDLForPortType", PortTypeArgument(c.Name)), c.Extra).Stdout,
                  StringAnswer("GetWSDLForPortType", document))
            << c.Name;
    }
}

TEST(WsdlThroughSoap, FollowsThePortListFile) {
    // The port list goes into the copy's files, so the program that the other tests run does not
    // see it.
    testsupport::ProgramCopy copy;
    // The section is the interface name and each key gives one port address; two keys check that
    // more than one port is handled.
    copy.WriteFile("Hello_WSDLADMIN.INI", "[IHello]\nA=http://a/soap\nB=http://b/soap\n");
    std::string document = FetchedDocument("IHello", {}, copy.Program());
    // Shows that the file was read. Without it, both ways could ignore the file, give the default
    // port and still agree.
    ASSERT_NE(document.find("http://b/soap"), std::string::npos);
    EXPECT_EQ(Call(PublishCall("GetWSDLForPortType", PortTypeArgument("IHello")), {}, copy.Program()).Stdout,
              StringAnswer("GetWSDLForPortType", document));
}

// Encoders send shared values once, as independent elements of the Body,
// and refer to them by "href"; the element may come after the call or
// before it.
TEST(WsdlThroughSoap, MultiReferenceParameters) {
    // Fetched once, since each row whose reference resolves must give the same answer as a plain
    // IHello argument.
    const std::string document = FetchedDocument("IHello");
    const std::string byRef = R"(<PortType href="#id1"/>)";
    // The tail of an element: each row opens the tag with its own id and, in some rows, a root
    // mark, and this text adds the type, the value and the end tag.
    const std::string value = R"(xsi:type="xsd:string">IHello</v>)";
    struct Case {
        std::string Name, Arguments, Before, After, Expected;
    } cases[] = {
        {"target after the call", byRef, "", R"(<v id="id1" SOAP-ENC:root="0" )" + value,
         StringAnswer("GetWSDLForPortType", document)},
        {"target before the call", byRef, R"(<v id="id1" SOAP-ENC:root="0" )" + value, "",
         StringAnswer("GetWSDLForPortType", document)},
        {"target before the call, no root mark", byRef, R"(<v id="id1" )" + value, "",
         StringAnswer("GetWSDLForPortType", document)},
        {"a reference to a reference", byRef, "", R"(<r id="id1" href="#id2"/><v id="id2" )" + value,
         StringAnswer("GetWSDLForPortType", document)},
        {"unknown id", R"(<PortType href="#nope"/>)", "", R"(<v id="id1" )" + value,
         ConverterFault("Requête SOAP incorrecte : référence #nope introuvable")},
        {"an id outside the code page", "<PortType href=\"#\xCE\xA9\"/>", "", "",
         ConverterFault("Requête SOAP incorrecte : référence #\xCE\xA9 introuvable")},
        {"not a local reference", R"(<PortType href="cid:part1"/>)", "", "",
         ConverterFault("Requête SOAP incorrecte : référence cid:part1 introuvable")},
        {"a cycle", byRef, "", R"(<r id="id1" href="#id2"/><s id="id2" href="#id1"/>)",
         ConverterFault("Requête SOAP incorrecte : référence #id1 circulaire")},
        {"an element that names itself", byRef, "", R"(<r id="id1" href="#id1"/>)",
         ConverterFault("Requête SOAP incorrecte : référence #id1 circulaire")},
    };
    // References are followed until an element holds a value: id1 to id2 to "IHello". In the cycle
    // row id1 leads to id2 and back to id1, so the fault names #id1, the first one met twice; an
    // element that names itself is the shortest such loop. A target that is not found is quoted as
    // sent: "#nope" with its '#', "cid:part1" without one, and the omega as the same two bytes, CE
    // A9.
    for (const Case& c : cases)
        EXPECT_EQ(Call(PublishCall("GetWSDLForPortType", c.Arguments, c.Before, c.After)).Stdout, c.Expected) << c.Name;
}

// The XML Schema's types are built in: its "schema" defines nothing and has
// no target namespace, which any schema processor accepts.
TEST(WsdlThroughSoap, XmlSchemaTypeSystemNeedsNoDefinitions) {
    // The argument has no xsi:type here, unlike the one from PortTypeArgument, and is still
    // accepted as a string.
    CgiResult result =
        Call(PublishCall("GetXSDForTypeSystem", "<TypeSystem>http://www.w3.org/2001/XMLSchema</TypeSystem>"));
    // Compared byte for byte, so both line feeds count, including the one after the root element.
    EXPECT_EQ(result.Stdout, StringAnswer("GetXSDForTypeSystem",
                                          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                          "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>\n"));
}

}  // namespace

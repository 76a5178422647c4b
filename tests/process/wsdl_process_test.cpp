// The WSDL documents as a client receives them from the real program: every
// element, attribute, prefix and order, compared as parsed trees (the
// indentation is free), with the target namespace and ports the program
// itself supplies.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "support/CgiProcess.h"
#include "support/XmlTree.h"
#include "xml/XMLDoc.h"

namespace {

using testsupport::ExpectSameTree;

using testsupport::CgiEnv;
using testsupport::CgiResult;
using testsupport::RunCgi;

const std::string kB = "http://localhost/Hello.cgi";
const std::string kTarget = "http://hello-soap.example/wsdl";
const std::string kTypes = "http://hello-soap.example/soap/types";

std::string Body(const CgiResult& result) {
    std::size_t end = result.Stdout.find("Content:\r\n\r\n");
    return end == std::string::npos ? std::string() : result.Stdout.substr(end + 12);
}

std::string Root(const std::string& name, const std::string& target, const std::string& extra = {}) {
    std::string out = R"(<definitions xmlns="http://schemas.xmlsoap.org/wsdl/" xmlns:xs="http://www.w3.org/2001/XMLSchema" name=")" + name + "\"";
    if (!target.empty()) out += " targetNamespace=\"" + target + "\" xmlns:tns=\"" + target + "\"";
    return out +
           R"( xmlns:soap="http://schemas.xmlsoap.org/wsdl/soap/" xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/" xmlns:mime="http://schemas.xmlsoap.org/wsdl/mime/")" +
           extra + ">";
}

// The document of IHello; `tns` is "tns:" or, without a target namespace, empty.
std::string HelloDocument(const std::string& target, const std::string& tns, const std::string& ports) {
    const std::string body =
        R"(<soap:body use="encoded" encodingStyle="http://schemas.xmlsoap.org/soap/encoding/" namespace="urn:HelloIntf-IHello"/>)";
    return "<?xml version=\"1.0\"?>" + Root("IHelloservice", target) + R"(
  <message name="SayHello0Request"/>
  <message name="SayHello0Response"><part name="return" type="xs:string"/></message>
  <portType name="IHello">
    <operation name="SayHello">
      <input message=")" + tns + R"(SayHello0Request"/>
      <output message=")" + tns + R"(SayHello0Response"/>
    </operation>
  </portType>
  <binding name="IHellobinding" type=")" + tns + R"(IHello">
    <soap:binding style="rpc" transport="http://schemas.xmlsoap.org/soap/http"/>
    <operation name="SayHello">
      <soap:operation soapAction="urn:HelloIntf-IHello#SayHello" style="rpc"/>
      <input message=")" + tns + R"(SayHello0Request">)" + body + R"(</input>
      <output message=")" + tns + R"(SayHello0Response">)" + body + R"(</output>
    </operation>
  </binding>
  <service name="IHelloservice">)" + ports + R"(</service>
</definitions>)";
}

TEST(WsdlDocument, IHelloAsTheProgramSendsIt) {
    CgiResult result = RunCgi(CgiEnv("GET", "/wsdl/IHello"));
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    std::string body = Body(result);
    EXPECT_EQ(body.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<definitions ", 0), 0u) << body;
    ExpectSameTree(HelloDocument(kTarget, "tns:",
                                 R"(<port name="IHelloPort" binding="tns:IHellobinding"><soap:address location=")" +
                                     kB + R"(/soap/IHello"/></port>)"),
                   body);
}

TEST(WsdlDocument, IWSDLPublishAsTheProgramSendsIt) {
    CgiResult result = RunCgi(CgiEnv("GET", "/wsdl/IWSDLPublish"));
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    const std::string action = kTypes + "-IWSDLPublish";
    const std::string body = R"(<soap:body use="encoded" encodingStyle="http://schemas.xmlsoap.org/soap/encoding/" namespace=")" +
                             kTypes + R"("/>)";
    auto bindingOp = [&](const std::string& method, int index) {
        std::string numbered = "tns:" + method + std::to_string(index);
        return R"(<operation name=")" + method + R"("><soap:operation soapAction=")" + action + R"(" style="rpc"/>)" +
               R"(<input message=")" + numbered + R"(Request">)" + body + R"(</input><output message=")" + numbered +
               R"(Response">)" + body + "</output></operation>";
    };
    std::string expected = "<?xml version=\"1.0\"?>" + Root("IWSDLPublishservice", kTarget, " xmlns:ns1=\"" + kTypes + "\"") + R"(
  <types>
    <xs:schema targetNamespace=")" + kTypes + R"(" xmlns=")" + kTypes + R"(">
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
    )" + bindingOp("GetPortTypeList", 0) + bindingOp("GetWSDLForPortType", 1) + bindingOp("GetTypeSystemsList", 2) +
                           bindingOp("GetXSDForTypeSystem", 3) + R"(
  </binding>
  <service name="IWSDLPublishservice">
    <port name="IWSDLPublishPort" binding="tns:IWSDLPublishbinding"><soap:address location=")" + kB + R"(/soap/IWSDLPublish"/></port>
  </service>
</definitions>)";
    ExpectSameTree(expected, Body(result));
}

// Asked through the SOAP endpoint, the publishing service has neither a
// target namespace nor ports: the document has no tns and no port.
TEST(WsdlDocument, ThroughTheSoapEndpointWithoutTargetNamespaceOrPorts) {
    const std::string envelope =
        R"(<?xml version="1.0"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/">)"
        R"(<SOAP-ENV:Body><NS1:GetWSDLForPortType xmlns:NS1=")" + kTypes +
        R"("><PortType>IHello</PortType></NS1:GetWSDLForPortType></SOAP-ENV:Body></SOAP-ENV:Envelope>)";
    CgiResult result = RunCgi(CgiEnv("POST", "/soap/IWSDLPublish",
                                     {{"CONTENT_TYPE", "text/xml"},
                                      {"CONTENT_LENGTH", std::to_string(envelope.size())},
                                      {"HTTP_SOAPACTION", "\"" + kTypes + "-IWSDLPublish\""}}),
                              envelope);
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    auto response = xml::Document::Parse(Body(result));
    const xml::Node* node = response->DocumentElement();
    for (int depth = 0; node && depth < 3; ++depth) node = node->FirstChildElement();  // Body, response, return
    ASSERT_NE(node, nullptr) << result.Stdout;
    ASSERT_EQ(node->LocalName(), "return") << result.Stdout;
    ExpectSameTree(HelloDocument("", "", ""), node->Text());
}

}  // namespace

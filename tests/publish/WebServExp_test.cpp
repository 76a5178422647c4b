#include "publish/WebServExp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "hello/HelloIntf.h"
#include "hello/HelloProgram.h"
#include "host/Program.h"
#include "soap/InvokeRegistry.h"
#include "soap/inquire_v1.h"
#include "support/XmlTree.h"
#include "xml/XMLDoc.h"

namespace {

using testsupport::ExpectSameTree;

using soap::InterfaceDescription;

const std::string kTarget = "http://target.example/wsdl-test";
// Held as a std::string so that it can be joined with + to the action and attribute texts below.
const std::string kTypes(soap::kPlatformTypeNamespace);

// An interface of the same shape as the publishing service: an array
// result, constant wide-string parameters, four methods.
const InterfaceDescription kIPublishShapeDescription{
    "IPublishShape",
    "WebServExpTest",
    soap::Guid::Parse("{0B3C1F10-0000-4000-8000-000000000001}"),
    nullptr,
    {
        {"GetPortTypeList", 0, soap::CallingConvention::StdCall, {}, &soap::kWideStringArrayType, nullptr},
        {"GetWSDLForPortType",
         1,
         soap::CallingConvention::StdCall,
         {{"PortType", soap::ParameterPassing::Const, &soap::kWideStringType}},
         &soap::kWideStringType,
         nullptr},
        {"GetTypeSystemsList", 2, soap::CallingConvention::StdCall, {}, &soap::kWideStringArrayType, nullptr},
        {"GetXSDForTypeSystem",
         3,
         soap::CallingConvention::StdCall,
         {{"TypeSystem", soap::ParameterPassing::Const, &soap::kWideStringType}},
         &soap::kWideStringType,
         nullptr},
    },
};

// Parameter passing and numbering: a procedure without parameters, a
// function with var, out and plain parameters, and a third method.
const InterfaceDescription kIEdgesDescription{
    "IEdges",
    "WebServExpTest",
    soap::Guid::Parse("{0B3C1F10-0000-4000-8000-000000000002}"),
    nullptr,
    {
        {"Nothing", 0, soap::CallingConvention::StdCall, {}, nullptr, nullptr},
        {"Mixed",
         1,
         soap::CallingConvention::StdCall,
         {{"InOut", soap::ParameterPassing::Var, &soap::kWideStringType},
          {"Plain", soap::ParameterPassing::Value, &soap::kStringType},
          {"Result2", soap::ParameterPassing::Out, &soap::kWideStringType}},
         &soap::kStringType,
         nullptr},
        {"Third", 2, soap::CallingConvention::StdCall, {}, &soap::kStringType, nullptr},
    },
};

// With no methods there are no messages or operations, which keeps the expected document short
// when only the ports matter.
const InterfaceDescription kIEmptyDescription{
    "IEmpty", "WebServExpTest", soap::Guid::Parse("{0B3C1F10-0000-4000-8000-000000000003}"), nullptr, {}};

// Types the generator must define although no registration names them.
const soap::TypeRecord kThingType{"TThing", soap::tkClass, nullptr, "WebServExpTest"};
// The element type points at TThing, so the generator meets TThing twice in the interface below:
// as a parameter and as the element of the result.
const soap::TypeRecord kThingArrayType{"TThingArray", soap::tkDynArray, &kThingType, "WebServExpTest"};
// One method takes the class and returns the array of it, so both types have to be found by
// walking the signature.
const InterfaceDescription kIClassesDescription{
    "IClasses",
    "WebServExpTest",
    soap::Guid::Parse("{0B3C1F10-0000-4000-8000-000000000004}"),
    nullptr,
    {
        {"GetThings",
         0,
         soap::CallingConvention::StdCall,
         {{"First", soap::ParameterPassing::Const, &kThingType}},
         &kThingArrayType,
         nullptr},
    },
};

// Header entries, declared faults, a class that extends another and an
// enumeration of integers.
const soap::MemberRecord kBaseMembers[] = {{"A", &soap::kIntegerType}};
const soap::MemberRecord kDerivedMembers[] = {{"A", &soap::kIntegerType}, {"B", &soap::kWideStringType}};
const std::string_view kLevels[] = {"1", "2"};
const soap::TypeRecord kBaseType{"TBase", soap::tkClass, nullptr, "WebServExpTest", kBaseMembers};
const soap::TypeRecord kDerivedType{"TDerived",      soap::tkClass,           nullptr,   "WebServExpTest",
                                    kDerivedMembers, soap::LexicalForm::Text, &kBaseType};
const soap::TypeRecord kLevelType{
    "TLevel", soap::tkEnumeration, nullptr, "WebServExpTest", {}, soap::LexicalForm::Int, &soap::kIntegerType, kLevels};
const soap::HeaderDeclaration kTokenHeader{"Token", "urn:h", &soap::kWideStringType, soap::HeaderDirection::In};
const soap::HeaderDeclaration kTraceHeader{"Trace", "urn:h", &kDerivedType, soap::HeaderDirection::InOut};
const soap::FaultDeclaration kLevelFault{"LevelFault", "part1", "urn:f", &kLevelType};
const InterfaceDescription kIDeclaresDescription{
    "IDeclares",
    "WebServExpTest",
    soap::Guid::Parse("{0B3C1F10-0000-4000-8000-000000000005}"),
    nullptr,
    {{"Check", 0, soap::CallingConvention::StdCall, {}, nullptr, nullptr, {&kLevelFault}}},
    {&kTokenHeader, &kTraceHeader},
};

class WebServExpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The program's start-up: IWSDLPublish before IHello.
        host::StartServices(HelloProgram(), "/opt/hello/cgi-bin/Hello.cgi");
        auto& registry = soap::InvRegistry();
        registry.AddInterfaceEntry(kIPublishShapeDescription, kTypes);
        registry.SetRegisteredSoapAction(kIPublishShapeDescription, kTypes + "-IPublishShape");
        registry.AddInterfaceEntry(kIEdgesDescription);
        registry.AddInterfaceEntry(kIEmptyDescription);
        registry.AddInterfaceEntry(kIClassesDescription);
        registry.AddInterfaceEntry(kIDeclaresDescription);
    }
};

// Starts with a space because it is pasted directly behind "<definitions".
const char* const kRootNamespaces =
    R"( xmlns="http://schemas.xmlsoap.org/wsdl/" xmlns:xs="http://www.w3.org/2001/XMLSchema")";
const char* const kBindingNamespaces =
    R"( xmlns:soap="http://schemas.xmlsoap.org/wsdl/soap/" xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/" xmlns:mime="http://schemas.xmlsoap.org/wsdl/mime/")";

// Builds the expected start tag of the root element. A caller's extra text goes behind the binding
// namespaces and must bring its own leading space, as " xmlns:ns1=..." does. The element is left
// open, so the caller has to add the closing tag.
std::string Root(const std::string& name, const std::string& extra = {}) {
    return "<definitions" + std::string(kRootNamespaces) + " name=\"" + name + "\" targetNamespace=\"" + kTarget +
           "\" xmlns:tns=\"" + kTarget + "\"" + kBindingNamespaces + extra + ">";
}

// The same element stands in the input and the output of an operation, and its namespace is that
// of the interface, not the target namespace of the document.
std::string Body(const std::string& ns) {
    return R"(<soap:body use="encoded" encodingStyle="http://schemas.xmlsoap.org/soap/encoding/" namespace=")" + ns +
           R"("/>)";
}

TEST_F(WebServExpTest, HelloDocument) {
    std::string actual = publish::BuildWSDLDocument(IHello::Description(), kTarget,
                                                    {{"IHelloPort", "http://h.example/cgi-bin/Hello.cgi/soap/IHello"}});
    std::string expected = "<?xml version=\"1.0\"?>" + Root("IHelloservice") + R"(
  <message name="SayHello0Request"/>
  <message name="SayHello0Response"><part name="return" type="xs:string"/></message>
  <portType name="IHello">
    <operation name="SayHello">
      <input message="tns:SayHello0Request"/>
      <output message="tns:SayHello0Response"/>
    </operation>
  </portType>
  <binding name="IHellobinding" type="tns:IHello">
    <soap:binding style="rpc" transport="http://schemas.xmlsoap.org/soap/http"/>
    <operation name="SayHello">
      <soap:operation soapAction="urn:HelloIntf-IHello#SayHello" style="rpc"/>
      <input>)" + Body("urn:HelloIntf-IHello") +
                           R"(</input>
      <output>)" + Body("urn:HelloIntf-IHello") +
                           R"(</output>
    </operation>
  </binding>
  <service name="IHelloservice">
    <port name="IHelloPort" binding="tns:IHellobinding">
      <soap:address location="http://h.example/cgi-bin/Hello.cgi/soap/IHello"/>
    </port>
  </service>
</definitions>)";
    ExpectSameTree(expected, actual);
}

TEST_F(WebServExpTest, WrittenIndentedAsUtf8) {
    std::string text =
        publish::BuildWSDLDocument(IHello::Description(), kTarget, {{"IHelloPort", "http://h/soap/IHello"}});
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << text;
    EXPECT_NE(text.find("\n  <message name=\"SayHello0Request\"/>\n"), std::string::npos) << text;
}

// The publishing service's document, for the real registration and for a
// table of the same shape.
std::string PublishShapeExpected(const std::string& intf) {
    std::string body = Body(kTypes);
    // There is no "#" and method name here: this interface has one registered action for all its
    // operations.
    std::string action = kTypes + "-" + intf;
    std::string messages, portOps, bindingOps;
    struct Method {
        const char* Name;
        const char* Param;
        const char* Result;
    };
    // The order must follow the method numbers 0 to 3 of the description, since the index goes
    // into the message names. A null Param stands for a method without parameters, whose request
    // message is empty.
    const Method methods[] = {
        {"GetPortTypeList", nullptr, "ns1:TWideStringDynArray"},
        {"GetWSDLForPortType", "PortType", "xs:string"},
        {"GetTypeSystemsList", nullptr, "ns1:TWideStringDynArray"},
        {"GetXSDForTypeSystem", "TypeSystem", "xs:string"},
    };
    for (int i = 0; i < 4; ++i) {
        // The number keeps message names apart even if two methods share a name. Index 1 gives
        // GetWSDLForPortType1Request and GetWSDLForPortType1Response.
        std::string m = methods[i].Name, n = std::to_string(i);
        std::string req = m + n + "Request", resp = m + n + "Response";
        // Both branches of the choice must be std::string: the surrounding + joins strings, and a
        // null pointer must not reach it.
        messages += "<message name=\"" + req + "\">" +
                    (methods[i].Param ? "<part name=\"" + std::string(methods[i].Param) + "\" type=\"xs:string\"/>"
                                      : std::string()) +
                    "</message><message name=\"" + resp + "\"><part name=\"return\" type=\"" + methods[i].Result +
                    "\"/></message>\n";
        // Messages, port operations and binding operations are gathered in one pass but kept in
        // three strings, because the document places them in separate sections.
        portOps += "<operation name=\"" + m + "\"><input message=\"tns:" + req + "\"/><output message=\"tns:" + resp +
                   "\"/></operation>\n";
        bindingOps += "<operation name=\"" + m + "\"><soap:operation soapAction=\"" + action +
                      "\" style=\"rpc\"/><input>" + body + "</input><output>" + body + "</output></operation>\n";
    }
    // The array result needs a types section, and with it the ns1 prefix on the root. Within the
    // schema the default namespace is changed to the type namespace. The arrayType attribute needs
    // its own prefix, n1, because a default namespace does not apply to attributes. The one method
    // parameter brings no parameterOrder.
    return "<?xml version=\"1.0\"?>" + Root(intf + "service", " xmlns:ns1=\"" + kTypes + "\"") +
           "<types><xs:schema targetNamespace=\"" + kTypes + "\" xmlns=\"" + kTypes +
           "\"><xs:import namespace=\"http://schemas.xmlsoap.org/soap/encoding/\"/>"
           "<xs:complexType name=\"TWideStringDynArray\"><xs:complexContent>"
           "<xs:restriction base=\"soapenc:Array\"><xs:attribute ref=\"soapenc:arrayType\""
           " xmlns:n1=\"http://schemas.xmlsoap.org/wsdl/\" n1:arrayType=\"xs:string[]\"/>"
           "</xs:restriction></xs:complexContent></xs:complexType></xs:schema></types>\n" +
           messages + "<portType name=\"" + intf + "\">" + portOps + "</portType><binding name=\"" + intf +
           "binding\" type=\"tns:" + intf +
           "\"><soap:binding style=\"rpc\" transport=\"http://schemas.xmlsoap.org/soap/http\"/>" + bindingOps +
           "</binding><service name=\"" + intf + "service\"><port name=\"" + intf + "Port\" binding=\"tns:" + intf +
           "binding\"><soap:address location=\"http://h/soap/" + intf + "\"/></port></service></definitions>";
}

TEST_F(WebServExpTest, PublishShapedDocument) {
    std::string actual = publish::BuildWSDLDocument(kIPublishShapeDescription, kTarget,
                                                    {{"IPublishShapePort", "http://h/soap/IPublishShape"}});
    ExpectSameTree(PublishShapeExpected("IPublishShape"), actual);
}

TEST_F(WebServExpTest, PublishingServiceDocument) {
    auto found = soap::InvRegistry().InterfaceByName("", "IWSDLPublish");
    ASSERT_NE(found.Info, nullptr);
    std::string actual =
        publish::BuildWSDLDocument(*found.Info, kTarget, {{"IWSDLPublishPort", "http://h/soap/IWSDLPublish"}});
    ExpectSameTree(PublishShapeExpected("IWSDLPublish"), actual);
}

TEST_F(WebServExpTest, MessagesFollowParameterPassingAndPosition) {
    std::string actual = publish::BuildWSDLDocument(kIEdgesDescription, kTarget, {});
    std::string body = Body("urn:WebServExpTest-IEdges");
    auto bindingOp = [&](const std::string& m) {
        return "<operation name=\"" + m + "\"><soap:operation soapAction=\"urn:WebServExpTest-IEdges#" + m +
               "\" style=\"rpc\"/><input>" + body + "</input><output>" + body + "</output></operation>";
    };
    std::string expected = "<?xml version=\"1.0\"?>" + Root("IEdgesservice") + R"(
  <message name="Nothing0Request"/>
  <message name="Nothing0Response"/>
  <message name="Mixed1Request">
    <part name="InOut" type="xs:string"/>
    <part name="Plain" type="xs:string"/>
  </message>
  <message name="Mixed1Response">
    <part name="InOut" type="xs:string"/>
    <part name="Result2" type="xs:string"/>
    <part name="return" type="xs:string"/>
  </message>
  <message name="Third2Request"/>
  <message name="Third2Response"><part name="return" type="xs:string"/></message>
  <portType name="IEdges">
    <operation name="Nothing"><input message="tns:Nothing0Request"/><output message="tns:Nothing0Response"/></operation>
    <operation name="Mixed" parameterOrder="InOut Plain Result2"><input message="tns:Mixed1Request"/><output message="tns:Mixed1Response"/></operation>
    <operation name="Third"><input message="tns:Third2Request"/><output message="tns:Third2Response"/></operation>
  </portType>
  <binding name="IEdgesbinding" type="tns:IEdges">
    <soap:binding style="rpc" transport="http://schemas.xmlsoap.org/soap/http"/>
    )" + bindingOp("Nothing") +
                           bindingOp("Mixed") + bindingOp("Third") + R"(
  </binding>
  <service name="IEdgesservice"/>
</definitions>)";
    ExpectSameTree(expected, actual);
}

struct PortsCase {
    const char* Label;
    publish::TPortList Ports;
    const char* ExpectedPorts;
};

TEST_F(WebServExpTest, PortsInListOrder) {
    const PortsCase cases[] = {
        {"three ports",
         {{"A", "http://a/1"}, {"B", "http://b/2"}, {"C", "http://c/3"}},
         R"(<port name="A" binding="tns:IEmptybinding"><soap:address location="http://a/1"/></port>)"
         R"(<port name="B" binding="tns:IEmptybinding"><soap:address location="http://b/2"/></port>)"
         R"(<port name="C" binding="tns:IEmptybinding"><soap:address location="http://c/3"/></port>)"},
        {"markup in names and addresses is escaped",
         {{"<P\"&>", "http://h/<b>\"&amp;'"}},
         R"(<port name="&lt;P&quot;&amp;&gt;" binding="tns:IEmptybinding"><soap:address location="http://h/&lt;b&gt;&quot;&amp;amp;'"/></port>)"},
        {"a nameless port",
         {{"A", "http://a/1"}, {"", "http://b/2"}},
         R"(<port name="A" binding="tns:IEmptybinding"><soap:address location="http://a/1"/></port>)"
         R"(<port name="" binding="tns:IEmptybinding"><soap:address location="http://b/2"/></port>)"},
    };
    for (const PortsCase& c : cases) {
        SCOPED_TRACE(c.Label);
        std::string actual = publish::BuildWSDLDocument(kIEmptyDescription, kTarget, c.Ports);
        // An interface without methods: an empty port type and a binding
        // with only its SOAP binding element.
        std::string expected = "<?xml version=\"1.0\"?>" + Root("IEmptyservice") +
                               R"(<portType name="IEmpty"/><binding name="IEmptybinding" type="tns:IEmpty">)"
                               R"(<soap:binding style="rpc" transport="http://schemas.xmlsoap.org/soap/http"/>)"
                               R"(</binding><service name="IEmptyservice">)" +
                               c.ExpectedPorts + "</service></definitions>";
        ExpectSameTree(expected, actual);
    }
}

// The names in the root's start tag, in the order written: a parser hands
// namespace declarations over apart from the attributes, so only the text
// shows their relative order.
std::vector<std::string> RootAttributeNames(const std::string& text) {
    std::size_t pos = text.find("<definitions");
    // The first ">" ends the start tag, which holds as long as no attribute value contains a bare
    // ">".
    std::size_t end = text.find('>', pos);
    std::vector<std::string> names;
    // 12 is the length of "<definitions", so the scan begins right behind the element name. Each
    // round reads one name and then jumps over its quoted value.
    for (pos += 12; pos < end;) {
        std::size_t eq = text.find("=\"", pos);
        // The next =" may belong to a later element; going past the end of the start tag would add
        // that element's attributes to the list.
        if (eq == std::string::npos || eq > end) break;
        // The text before =" includes the white space that separates the attributes, so it is
        // trimmed.
        names.push_back(std::string(base::Trim(text.substr(pos, eq - pos))));
        // The search starts behind the opening quote, and the + 1 steps over the closing one. A
        // value that contains "=" therefore cannot be taken for an attribute.
        pos = text.find('"', eq + 2) + 1;
    }
    return names;
}

TEST_F(WebServExpTest, RootAttributesInOrder) {
    struct Case {
        const char* Interface;
        std::string Target;
        std::vector<std::string> Names;
    };
    const std::vector<std::string> head{"xmlns", "xmlns:xs", "name", "targetNamespace", "xmlns:tns"};
    const std::vector<std::string> bindings{"xmlns:soap", "xmlns:soapenc", "xmlns:mime"};
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"IHello", kTarget, join(head, bindings)},
        {"IPublishShape", kTarget, join(join(head, bindings), {"xmlns:ns1"})},
        // No target namespace: neither targetNamespace nor tns, and the
        // references stay unqualified.
        {"IHello", "", join({"xmlns", "xmlns:xs", "name"}, bindings)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Interface) + " target \"" + c.Target + "\"");
        auto found = soap::InvRegistry().InterfaceByName("", c.Interface);
        ASSERT_NE(found.Info, nullptr);
        std::string text = publish::BuildWSDLDocument(*found.Info, c.Target, {{"XPort", "http://h/soap/X"}});
        EXPECT_EQ(RootAttributeNames(text), c.Names) << text;
        EXPECT_EQ(text.find("tns:") == std::string::npos, c.Target.empty()) << text;
    }
}

TEST_F(WebServExpTest, ClassesAndArraysOfClassesGetDefinitions) {
    std::string actual = publish::BuildWSDLDocument(kIClassesDescription, kTarget, {});
    auto document = xml::Document::Parse(actual);
    const xml::Node& root = *document->DocumentElement();
    const xml::Node* types = root.FirstChildElement();
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->LocalName(), "types") << actual;
    ASSERT_EQ(types->ChildElementCount(), 1u) << actual;
    const xml::Node& schema = *types->FirstChildElement();
    EXPECT_EQ(schema.FindAttribute("", "targetNamespace")->Value, "urn:WebServExpTest");
    // The array refers to the SOAP encoding: its import comes first.
    std::vector<std::string> defined;
    for (const auto& child : schema.ChildNodes())
        if (child->IsElement())
            defined.push_back(
                std::string(child->LocalName()) + " " +
                std::string(child->FindAttribute("", child->LocalName() == "import" ? "namespace" : "name")->Value));
    EXPECT_EQ(defined, (std::vector<std::string>{"import http://schemas.xmlsoap.org/soap/encoding/",
                                                 "complexType TThing", "complexType TThingArray"}))
        << actual;
    // The parts refer to the types through the prefix declared on the root.
    EXPECT_NE(actual.find("<part name=\"First\" type=\"ns1:TThing\"/>"), std::string::npos) << actual;
    EXPECT_NE(actual.find("<part name=\"return\" type=\"ns1:TThingArray\"/>"), std::string::npos) << actual;
    EXPECT_NE(actual.find("n1:arrayType=\"ns1:TThing[]\""), std::string::npos) << actual;
}

TEST_F(WebServExpTest, HeadersFaultsExtensionsAndEnumerations) {
    const std::string actual = publish::BuildWSDLDocument(kIDeclaresDescription, kTarget, {});
    auto document = xml::Document::Parse(actual);
    const std::string encoded = R"(use="encoded" encodingStyle="http://schemas.xmlsoap.org/soap/encoding/")";
    for (const std::string& expected : {
             // The derived class lists what it adds to its base.
             std::string(R"(<xs:complexType name="TDerived"><xs:complexContent><xs:extension base="ns1:TBase">)"
                         R"(<xs:sequence><xs:element name="B" type="xs:string"/></xs:sequence></xs:extension>)"
                         R"(</xs:complexContent></xs:complexType>)"),
             std::string(R"(<xs:simpleType name="TLevel"><xs:restriction base="xs:int"><xs:enumeration value="1"/>)"
                         R"(<xs:enumeration value="2"/></xs:restriction></xs:simpleType>)"),
             // One message of one part per header entry described and per fault.
             std::string(R"(<message name="Trace"><part name="Trace" type="ns1:TDerived"/></message>)"),
             std::string(R"(<message name="LevelFault"><part name="part1" type="ns1:TLevel"/></message>)"),
             std::string(
                 R"(<output message="tns:Check0Response"/><fault name="LevelFault" message="tns:LevelFault"/>)"),
             // The inbound entries of a class on the input; nothing on the
             // output.
             R"(<input><soap:body )" + encoded +
                 R"( namespace="urn:WebServExpTest-IDeclares"/>)"
                 R"(<soap:header message="tns:Trace" part="Trace" )" +
                 encoded + R"( namespace="urn:h"/></input>)",
             R"(<output><soap:body )" + encoded + R"( namespace="urn:WebServExpTest-IDeclares"/></output>)",
             R"(<fault name="LevelFault"><soap:fault name="LevelFault" )" + encoded + R"( namespace="urn:f"/></fault>)",
         }) {
        // Compared without the indentation.
        std::string flat;
        for (std::size_t i = 0; i < actual.size(); ++i) {
            if (actual[i] == '\n') {
                while (i + 1 < actual.size() && actual[i + 1] == ' ') ++i;
                continue;
            }
            flat += actual[i];
        }
        EXPECT_NE(flat.find(expected), std::string::npos) << expected << "\n" << actual;
    }
    EXPECT_EQ(actual.find("Token"), std::string::npos) << actual;
}

TEST_F(WebServExpTest, InquiryInterfaceGivesAWellFormedDocument) {
    std::string actual = publish::BuildWSDLDocument(soap::kInquireSoapDescription, kTarget,
                                                    {{"InquireSoapPort", "http://h/soap/InquireSoap"}});
    auto document = xml::Document::Parse(actual);
    const xml::Node& root = *document->DocumentElement();
    EXPECT_EQ(root.FindAttribute("", "name")->Value, "InquireSoapservice");
    std::size_t messages = 0, operations = 0;
    for (const auto& child : root.ChildNodes()) {
        if (!child->IsElement()) continue;
        if (child->LocalName() == "message") ++messages;
        if (child->LocalName() == "portType") operations = child->ChildElementCount();
    }
    EXPECT_EQ(messages, 2 * soap::kInquireSoapDescription.Methods.size());
    EXPECT_EQ(operations, soap::kInquireSoapDescription.Methods.size());
}

}  // namespace

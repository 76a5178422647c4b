#include "publish/PublishingService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hello/HelloIntf.h"
#include "hello/HelloProgram.h"
#include "host/Program.h"
#include "soap/InvokeRegistry.h"
#include "soap/inquire_v1.h"
#include "xml/XMLDoc.h"

namespace {

// The registry as the program's start-up steps leave it.
class Registered : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool done = false;
        if (done) return;
        done = true;
        host::StartServices(HelloProgram(), "/srv/cgi-bin/Hello.cgi");
    }
};

TEST_F(Registered, IWSDLPublishStandsInTheRegistryWithItsClass) {
    soap::TInvokableClassRegistry& registry = soap::InvRegistry();
    ASSERT_EQ(registry.GetInterfaceCount(), 3u);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 3; ++i) names.push_back(registry.GetInterface(i).Name);
    EXPECT_EQ(names, (std::vector<std::string>{"InquireSoap", "IWSDLPublish", "IHello"}));

    soap::InvRegIntfEntry entry = registry.GetInterface(1);
    EXPECT_EQ(entry.UnitName, "WSDLPub");
    EXPECT_EQ(entry.GUID.ToString(), "{ECD820DD-F242-11D4-928A-00C04F990435}");
    EXPECT_EQ(entry.Namespace, soap::kPlatformTypeNamespace);
    // The accented letter is the single byte E9, so the registry holds this text in a one-byte
    // encoding and not in UTF-8.
    EXPECT_EQ(entry.Documentation, "Liste tous les types de port publi\xE9s par ce service");
    EXPECT_EQ(entry.ExtName, "");
    EXPECT_EQ(entry.WSDLEncoding, "");
    // Compared by address, which relies on Record returning the same object on each call.
    EXPECT_EQ(entry.Impl, &publish::TWSDLPublish::Record());
    EXPECT_TRUE(registry.HasClass(1));
    // The action is the namespace, a hyphen and the interface name. It has no method part, so the
    // methods share it and it cannot tell them apart.
    const std::string action = std::string(soap::kPlatformTypeNamespace) + "-IWSDLPublish";
    EXPECT_EQ(publish::WSDLPublishSoapAction(), action);
    for (const auto& method : publish::IWSDLPublish::Description().Methods)
        EXPECT_EQ(registry.SoapActionOf(publish::IWSDLPublish::Description(), method.Name), action);

    // The SOAP road finds it by its SOAPAction and by path.
    auto byAction = registry.FindInvocationTarget({}, "\"" + action + "\"");
    EXPECT_TRUE(byAction.Found);
    EXPECT_EQ(byAction.Info, &publish::IWSDLPublish::Description());
    EXPECT_EQ(byAction.ClassType, &publish::TWSDLPublish::Record());
    // The lower-case path still finds the interface, so its name is matched without regard to
    // case.
    EXPECT_EQ(registry.FindInvocationTarget("/soap/iwsdlpublish", {}).Info, &publish::IWSDLPublish::Description());

    // Registering again changes nothing.
    publish::RegisterPublisher("/srv/cgi-bin/Hello.cgi");
    EXPECT_EQ(registry.GetInterfaceCount(), 3u);
    EXPECT_EQ(publish::ProgramNames().BaseName, "Hello");
    EXPECT_EQ(publish::ProgramNames().PortListFileName, "/srv/cgi-bin/Hello_WSDLADMIN.INI");
}

TEST_F(Registered, PublishedListMovesIWSDLPublishLastAndSkipsClasslessEntries) {
    std::vector<std::string> names;
    // The registry holds InquireSoap, IWSDLPublish and IHello in that order. The first drops out
    // for want of an implementing class, and IWSDLPublish goes behind IHello.
    for (const auto& entry : publish::PublishedInterfaces()) names.push_back(entry.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"IHello", "IWSDLPublish"}));
}

// The four operations called as the invoker calls them: through the
// type description's thunks on the interface the object answers.
TEST_F(Registered, OperationsThroughTheirThunks) {
    std::unique_ptr<soap::TInvokableClass> object =
        soap::InvRegistry().NewInvocationObject(publish::TWSDLPublish::Record(), {});
    ASSERT_TRUE(object);
    const auto& methods = publish::IWSDLPublish::Description().Methods;
    ASSERT_EQ(methods.size(), 4u);
    auto call = [&](std::size_t index, std::vector<std::string> args) {
        soap::TInvContext context;
        context.SetArgCount(args.size());
        for (std::size_t i = 0; i < args.size(); ++i) context.Arg(i) = args[i];
        EXPECT_TRUE(methods[index].Invoke(*object, context));
        return context.Result();
    };

    EXPECT_EQ(std::get<std::vector<std::string>>(call(0, {})),
              (std::vector<std::string>{"InquireSoap", "IWSDLPublish", "IHello"}));

    auto typeSystems = std::get<std::vector<std::string>>(call(2, {}));
    std::vector<std::string> expectedSystems;
    for (const auto& entry : soap::RemTypeRegistry().Entries()) {
        bool seen = false;
        for (const auto& known : expectedSystems) seen = seen || known == entry.URI;
        if (!seen) expectedSystems.push_back(entry.URI);
    }
    EXPECT_EQ(typeSystems, expectedSystems);
    EXPECT_EQ(typeSystems.front(), soap::kXMLSchemaNamespace);

    // Unknown names give empty strings.
    EXPECT_EQ(std::get<std::string>(call(1, {"IFoo"})), "");
    EXPECT_EQ(std::get<std::string>(call(1, {""})), "");
    EXPECT_EQ(std::get<std::string>(call(3, {"urn:none"})), "");
    EXPECT_EQ(std::get<std::string>(call(3, {std::string(soap::kPlatformTypeNamespace) + "/"})), "");

    // An object made by the invoker: no target namespace, no port.
    std::string wsdl = std::get<std::string>(call(1, {"ihello"}));
    auto document = xml::Document::Parse(wsdl);
    const xml::Node& root = *document->DocumentElement();
    EXPECT_EQ(root.LocalName(), "definitions");
    EXPECT_EQ(root.FindAttribute("", "name")->Value, "IHelloservice");
    EXPECT_EQ(root.FindAttribute("", "targetNamespace"), nullptr);
    for (const auto& child : root.ChildNodes())
        if (child->IsElement() && child->LocalName() == "service") {
            EXPECT_EQ(child->ChildElementCount(), 0u);
        }

    // The schema of the platform's type namespace defines its array type.
    std::string xsd = std::get<std::string>(call(3, {std::string(soap::kPlatformTypeNamespace)}));
    EXPECT_EQ(xsd.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
    auto schema = xml::Document::Parse(xsd);
    const xml::Node& schemaRoot = *schema->DocumentElement();
    EXPECT_EQ(schemaRoot.NamespaceURI(), soap::kXMLSchemaNamespace);
    EXPECT_EQ(schemaRoot.QualifiedName(), "xs:schema");
    EXPECT_EQ(schemaRoot.FindAttribute("", "targetNamespace")->Value, soap::kPlatformTypeNamespace);
    // Its array refers to the SOAP encoding, which the schema imports first.
    const xml::Node* import = schemaRoot.FirstChildElement();
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->QualifiedName(), "xs:import");
    EXPECT_EQ(import->FindAttribute("", "namespace")->Value, soap::kSoapEncodingNamespace);
    EXPECT_EQ(import->FindAttribute("", "schemaLocation"), nullptr);
    ASSERT_EQ(schemaRoot.ChildElementCount(), 2u);
    const xml::Node* type = schemaRoot.ChildNodes().back();
    ASSERT_TRUE(type->IsElement());
    EXPECT_EQ(type->QualifiedName(), "xs:complexType");
    EXPECT_EQ(type->FindAttribute("", "name")->Value, "TWideStringDynArray");
    const xml::Node* restriction = type->FirstChildElement()->FirstChildElement();
    EXPECT_EQ(restriction->FindAttribute("", "base")->Value, "soapenc:Array");
    const xml::Node* attribute = restriction->FirstChildElement();
    const xml::Attribute* arrayType = attribute->FindAttribute("http://schemas.xmlsoap.org/wsdl/", "arrayType");
    ASSERT_NE(arrayType, nullptr);
    EXPECT_EQ(arrayType->Value, "xs:string[]");

    // The XML Schema namespaces are known type systems whose types are built
    // in: a schema that defines nothing and claims no target namespace.
    EXPECT_EQ(
        std::get<std::string>(call(3, {std::string(soap::kXMLSchemaNamespace)})),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>\n");
}

TEST_F(Registered, MissingArgumentsReadAsEmpty) {
    publish::TWSDLPublish object;
    soap::TInvContext context;
    EXPECT_TRUE(publish::IWSDLPublish::Description().Methods[1].Invoke(object, context));
    EXPECT_EQ(std::get<std::string>(context.Result()), "");
}

TEST_F(Registered, PublisherObjectsCarryTheirPorts) {
    publish::TWSDLPublish object;
    object.TargetNamespace = "http://t/";
    object.Ports = {{"A", "http://a/"}, {"B", "http://b/"}};
    auto document = xml::Document::Parse(object.GetWSDLForPortType(soap::WideString("IHELLO")));
    const xml::Node& root = *document->DocumentElement();
    EXPECT_EQ(root.FindAttribute("", "targetNamespace")->Value, "http://t/");
    std::vector<std::string> ports;
    for (const auto& child : root.ChildNodes())
        if (child->IsElement() && child->LocalName() == "service")
            for (const auto& port : child->ChildNodes())
                if (port->IsElement()) ports.emplace_back(port->FindAttribute("", "name")->Value);
    EXPECT_EQ(ports, (std::vector<std::string>{"A", "B"}));
}

}  // namespace

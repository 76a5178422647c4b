/*
 * Tests the publisher from its small helpers up to a full request. The first tests need no
 * registry: program names, base URL, page heads and error pages are plain functions of their
 * arguments. The tests on the Registered fixture need the start-up steps to have run, and look at
 * the registry entry, the published list, the four operations and the HTML publisher. The
 * operations are called through the thunks of the type description as well as directly, and the
 * XML they return is parsed to check it.
 */
#include "publish/WSDLPub.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "HelloImpl.h"
#include "HelloIntf.h"
#include "base/SysUtils.h"
#include "soap/InvokeRegistry.h"
#include "soap/inquire_v1.h"
#include "xml/XMLDoc.h"

namespace {

// A request from a table of fields.
class FakeRequest : public web::TWebRequest {
public:
    explicit FakeRequest(std::map<int, std::string> fields) : m_fields(std::move(fields)) {}
    // A field that is not in the table reads as an empty string, the same as one that was given
    // empty.
    std::string GetStringVariable(int index) const override {
        auto it = m_fields.find(index);
        return it == m_fields.end() ? std::string() : it->second;
    }
    // Named fields are empty and there is no body to read, so a test can influence the code only
    // through the indexed fields.
    std::string GetFieldByName(std::string_view) const override { return {}; }
    std::size_t ReadClient(char*, std::size_t) override { return 0; }

private:
    std::map<int, std::string> m_fields;
};

// The registry as the program's start-up steps leave it.
class Registered : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The suite's set-up can run more than once in a process, for example when the tests are
        // repeated. The flag keeps the start-up steps to a single run, on which the exact count
        // and order of entries below depend.
        static bool done = false;
        if (done) return;
        done = true;
        soap::InquireV1Startup();
        publish::RegisterPublisher("/srv/cgi-bin/Hello.cgi");
        HelloIntfStartup();
        HelloImplStartup();
    }
};

// The last extension is removed, but only from the file name: /srv/Hello.v2.cgi gives Hello.v2.
// The port list file keeps the directory and adds _WSDLADMIN.INI to that stem.
TEST(ProgramNamesOf, StemBaseNameAndPortListFile) {
    struct Case {
        std::string Path, BaseName, PortListFile;
    } cases[] = {
        {"/srv/cgi-bin/Hello.cgi", "Hello", "/srv/cgi-bin/Hello_WSDLADMIN.INI"},
        {"/srv/Hello", "Hello", "/srv/Hello_WSDLADMIN.INI"},
        {"/srv/Hello.v2.cgi", "Hello.v2", "/srv/Hello.v2_WSDLADMIN.INI"},
        {"/srv.d/Hello", "Hello", "/srv.d/Hello_WSDLADMIN.INI"},  // a dot in a directory is no extension
        {"Hello.exe", "Hello", "Hello_WSDLADMIN.INI"},
    };
    for (const Case& c : cases) {
        publish::TProgramNames names = publish::ProgramNamesOf(c.Path);
        EXPECT_EQ(names.ExecutablePath, c.Path);
        EXPECT_EQ(names.BaseName, c.BaseName) << c.Path;
        EXPECT_EQ(names.PortListFileName, c.PortListFile) << c.Path;
    }
}

// The scheme follows from port 443 or the secure option, and a port already present in Host wins
// over the server's. An empty script name leaves just scheme and host.
TEST(ScriptBaseURL, ThreeCases) {
    struct Case {
        std::string Port, Host, Script;
        publish::TSOAPPublishOptions Options;
        std::string Expected;
    } cases[] = {
        {"80", "h", "/s.cgi", 0, "http://h/s.cgi"},
        {"443", "h", "/s.cgi", 0, "https://h/s.cgi"},
        {"80", "h", "/s.cgi", publish::poPublishLocationAsSecure, "https://h/s.cgi"},
        {"8080", "h", "/s.cgi", publish::poPublishLocationAsSecure, "https://h/s.cgi"},
        {"8080", "h", "/s.cgi", 0, "http://h:8080/s.cgi"},
        {"8080", "h:1", "/s.cgi", 0, "http://h:1/s.cgi"},
        {"80", "h:1", "", 0, "http://h:1"},
        {"", "h", "/s.cgi", 0, "http://h:-1/s.cgi"},  // no port at all reads as -1
    };
    for (const Case& c : cases) {
        FakeRequest request({{web::rfServerPort, c.Port}, {web::rfHost, c.Host}, {web::rfScriptName, c.Script}});
        EXPECT_EQ(publish::ScriptBaseURL(request, c.Options), c.Expected) << c.Port << " " << c.Host;
    }
}

// Compares whole strings, so a changed space or line end counts as a difference.
TEST(PageHeads, StylesheetAndHeadsByteForByte) {
    // Ends in "; " so that the rules below can continue with their own properties.
    const std::string font = "font-family: Verdana, Arial, Helvetica, sans-serif; ";
    const std::string rules =
        "h1 {color: #333333; font-style: normal; font-weight: bold; font-size: 18pt}\r\n"
        "h2 {color: #333333; font-style: normal; font-weight: bold; font-size: 14pt}\r\n"
        "h3 {color: #333333; font-style: normal; font-weight: bold; font-size: 12pt}\r\n"
        ".h1Style {color: #333333; font-size: 18pt; font-style: normal; font-weight: bold}\r\n"
        ".TblRow {" + font + "color: #333333; font-size: 10pt; font-weight: normal}\r\n"
        ".TblRow1 {" + font + "color: #333333; background-color: #f5f5dc; font-size: 9pt; font-weight: normal}\r\n"
        ".TblRow0 {" + font + "color: #333333; background-color: #d9d4aa; font-size: 9pt; font-weight: normal}\r\n"
        ".TblHdr {" + font + "color: #CCCC99; background-color: #333333; font-size: 10pt; font-weight: bold; text-align: center}\r\n"
        ".IntfName {" + font + "color: #660000; font-size: 10pt; font-weight: bold}\r\n"
        ".MethName {" + font + "color: #333333; font-size: 8pt; font-weight: bold; text-decoration: none}\r\n"
        ".ParmName {" + font + "color: #333333; font-size: 8pt; text-decoration: none}\r\n"
        ".Namespace {" + font + "color: #333333; font-size: 9pt; font-style: italic}\r\n"
        ".WSDL {" + font + "color: #990000; font-size: 8pt; font-weight: bold}\r\n"
        ".MainBkgnd {background-color: #d9d4aa}\r\n"
        ".Info {" + font + "font-size: 12pt; font-weight: bold}\r\n"
        ".NavBar {" + font + "color: #660000; background-color: #f5f5dc; font-size: 8pt; font-weight: bold; text-decoration: none}\r\n"
        ".Off {color: #A0A0A0}\r\n"
        ".Tip {" + font + "color: #666666; font-weight: normal; font-size: 9pt}\r\n";
    // The two sheets differ only in the body rule: this one sets the left, top and right margins
    // to zero, the other has no margins.
    const std::string zero = "body {" + font + "font-size: 9pt; margin-left: 0px; margin-top: 0px; margin-right: 0px}\r\n" + rules;
    const std::string plain = "body {" + font + "font-size: 9pt}\r\n" + rules;
    EXPECT_EQ(publish::Stylesheet(true), zero);
    EXPECT_EQ(publish::Stylesheet(false), plain);
    // The address stands inside a quoted attribute, so its own quote must become &quot; or it
    // would end the value early. The file name inspection.wsil is added to it.
    EXPECT_EQ(publish::ServiceInfoHead("T", "http://h/a\"b"),
              "<html><head><META name=\"serviceInspection\" content=\"http://h/a&quot;b/inspection.wsil\"><title>T</title></head>"
              "<style type=\"text/css\"><!--\r\n" + zero + "--></style>\r\n<body>");
    EXPECT_EQ(publish::PortTypeListHead("T"),
              "<html><head><title>T</title></head><style type=\"text/css\"><!--\r\n" + zero + "--></style>\r\n<body>");
    // The heading is left open on purpose: the error text follows directly, and PublisherErrorPage
    // closes it.
    EXPECT_EQ(publish::ErrorPageHead(),
              "<html><head></head><style type=\"text/css\"><!--\r\n" + plain + "--></style>\r\n<body><h1>");
}

// The interface name and the message may contain markup. Both are escaped, so that a browser shows
// them as text, while the accents of the fixed wording are written as entities.
TEST(FixedPages, ClientAndErrorTextIsEscaped) {
    EXPECT_EQ(publish::InterfaceNotFoundPage("<a href=\"x\">&</a>"),
              "<html><head></head><body><h1>Erreur rencontr&eacute;e</h1><P>Interface "
              "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt; non trouv&eacute;e</P></body></html>");
    EXPECT_EQ(publish::PublisherErrorPage("<script>\"x\"</script>", "EFOpenError"),
              publish::ErrorPageHead() + "Erreur : &lt;script&gt;&quot;x&quot;&lt;/script&gt;/EFOpenError</h1></body></html>");
}

TEST_F(Registered, IWSDLPublishStandsInTheRegistryWithItsClass) {
    soap::TInvokableClassRegistry& registry = soap::InvRegistry();
    // Three entries from four start-up steps, because HelloImplStartup adds a class and not an
    // interface. The loop and the index 1 below rely on this count and order, so another
    // registration in the same process would upset them.
    ASSERT_EQ(registry.GetInterfaceCount(), 3u);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 3; ++i) names.push_back(registry.GetInterface(i).Name);
    EXPECT_EQ(names, (std::vector<std::string>{"InquireSoap", "IWSDLPublish", "IHello"}));

    soap::InvRegIntfEntry entry = registry.GetInterface(1);
    EXPECT_EQ(entry.UnitName, "WSDLPub");
    EXPECT_EQ(entry.GUID.ToString(), "{ECD820DD-F242-11D4-928A-00C04F990435}");
    EXPECT_EQ(entry.Namespace, soap::kPlatformTypeNamespace);
    // The accented letter is the single byte E9 here, not the two bytes C3 A9 that UTF-8 would
    // use.
    EXPECT_EQ(entry.Documentation, "Liste tous les types de port publi\xE9s par ce service");
    EXPECT_EQ(entry.ExtName, "");
    EXPECT_EQ(entry.WSDLEncoding, "");
    EXPECT_EQ(entry.Impl, &publish::ClassInfo_TWSDLPublish);
    EXPECT_TRUE(registry.HasClass(1));
    // The four methods share this one action, which contains no method name.
    const std::string action = std::string(soap::kPlatformTypeNamespace) + "-IWSDLPublish";
    for (const auto& method : publish::TypeInfo_IWSDLPublish.Methods)
        EXPECT_EQ(registry.SoapActionOf(publish::TypeInfo_IWSDLPublish, method.Name), action);

    // The SOAP road finds it by its SOAPAction and by path.
    auto byAction = registry.FindInvocationTarget({}, "\"" + action + "\"");
    // The action is passed in quotes, as a SOAPAction header carries it, and still matches the
    // unquoted one in the registry.
    EXPECT_TRUE(byAction.Found);
    EXPECT_EQ(byAction.Info, &publish::TypeInfo_IWSDLPublish);
    EXPECT_EQ(byAction.ClassType, &publish::ClassInfo_TWSDLPublish);
    // The path is written in lower case: the interface name in it is matched without regard to
    // case.
    EXPECT_EQ(registry.FindInvocationTarget("/soap/iwsdlpublish", {}).Info, &publish::TypeInfo_IWSDLPublish);

    // Registering again changes nothing.
    publish::RegisterPublisher("/srv/cgi-bin/Hello.cgi");
    EXPECT_EQ(registry.GetInterfaceCount(), 3u);
    EXPECT_EQ(publish::ProgramNames().BaseName, "Hello");
    EXPECT_EQ(publish::ProgramNames().PortListFileName, "/srv/cgi-bin/Hello_WSDLADMIN.INI");
}

// The registry order is InquireSoap, IWSDLPublish, IHello. InquireSoap has no implementing class
// and drops out, and IWSDLPublish moves behind IHello.
TEST_F(Registered, PublishedListMovesIWSDLPublishLastAndSkipsClasslessEntries) {
    std::vector<std::string> names;
    for (const auto& entry : publish::PublishedInterfaces()) names.push_back(entry.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"IHello", "IWSDLPublish"}));
}

// The four operations called as the invoker calls them: through the
// type description's thunks on the interface the object answers.
TEST_F(Registered, OperationsThroughTheirThunks) {
    soap::TInvokablePtr object = soap::InvRegistry().NewInvocationObject(publish::ClassInfo_TWSDLPublish);
    ASSERT_TRUE(object);
    // This is a plain pointer into the object, so object has to stay in scope for as long as the
    // calls below use it.
    void* intf = object->GetInterface(publish::IID_IWSDLPublish);
    ASSERT_NE(intf, nullptr);
    const auto& methods = publish::TypeInfo_IWSDLPublish.Methods;
    ASSERT_EQ(methods.size(), 4u);
    // Calls one method by its index in the description. The argument count is set before the
    // arguments are filled in. The result is returned as a copy, since the context ends with the
    // call; std::get then throws if the method returned another type than expected.
    auto call = [&](std::size_t index, std::vector<std::string> args) {
        soap::TInvContext context;
        context.SetArgCount(args.size());
        for (std::size_t i = 0; i < args.size(); ++i) context.Arg(i) = args[i];
        methods[index].Invoke(intf, context);
        return context.Result();
    };

    // Unlike the published list, this operation names each registered interface, with or without a
    // class, in the order of registration.
    EXPECT_EQ(std::get<std::vector<std::string>>(call(0, {})),
              (std::vector<std::string>{"InquireSoap", "IWSDLPublish", "IHello"}));

    auto typeSystems = std::get<std::vector<std::string>>(call(2, {}));
    // Builds the expected list from the type registry: each URI once, at the place where it first
    // appears. Entries with the URIs A, B, A would give A, B.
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
    // A type system must match exactly; one added "/" makes it unknown.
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
            // The service element is there but empty, because this object was given no port names
            // or addresses.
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
    // The import and one type, nothing else. The type is then taken as the last child node, which
    // is why it is first checked to be an element.
    ASSERT_EQ(schemaRoot.ChildElementCount(), 2u);
    const xml::Node* type = schemaRoot.ChildNodes().back().get();
    ASSERT_TRUE(type->IsElement());
    EXPECT_EQ(type->QualifiedName(), "xs:complexType");
    EXPECT_EQ(type->FindAttribute("", "name")->Value, "TWideStringDynArray");
    // The path goes from the type through its complexContent to the restriction.
    const xml::Node* restriction = type->FirstChildElement()->FirstChildElement();
    EXPECT_EQ(restriction->FindAttribute("", "base")->Value, "soapenc:Array");
    const xml::Node* attribute = restriction->FirstChildElement();
    // Looked up by namespace and not by prefix, so the prefix the generator picks does not matter.
    const xml::Attribute* arrayType = attribute->FindAttribute("http://schemas.xmlsoap.org/wsdl/", "arrayType");
    ASSERT_NE(arrayType, nullptr);
    EXPECT_EQ(arrayType->Value, "xs:string[]");

    // The XML Schema namespaces are known type systems whose types are built
    // in: a schema that defines nothing and claims no target namespace.
    EXPECT_EQ(std::get<std::string>(call(3, {std::string(soap::kXMLSchemaNamespace)})),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>\n");
}

// The context has no arguments at all, yet method 1 expects a name. It reads an empty one, and an
// empty name gives an empty document.
TEST_F(Registered, MissingArgumentsReadAsEmpty) {
    publish::TWSDLPublish object;
    soap::TInvContext context;
    // The thunk receives an untyped pointer, so the object must first be converted to the
    // interface. Passing the class pointer directly could hand over a different address.
    publish::TypeInfo_IWSDLPublish.Methods[1].Invoke(static_cast<publish::IWSDLPublish*>(&object), context);
    EXPECT_EQ(std::get<std::string>(context.Result()), "");
}

// Unlike an object made by the invoker, this one is given a namespace and ports before the call,
// and the document must show them in list order.
TEST_F(Registered, PublisherObjectsCarryTheirPorts) {
    publish::TWSDLPublish object;
    object.TargetNamespace = "http://t/";
    object.PortNames = {"A", "B"};
    object.PortAddresses = {"http://a/", "http://b/"};
    auto document = xml::Document::Parse(object.GetWSDLForPortType("IHELLO"));
    const xml::Node& root = *document->DocumentElement();
    EXPECT_EQ(root.FindAttribute("", "targetNamespace")->Value, "http://t/");
    std::vector<std::string> ports;
    for (const auto& child : root.ChildNodes())
        if (child->IsElement() && child->LocalName() == "service")
            for (const auto& port : child->ChildNodes())
                if (port->IsElement()) ports.push_back(port->FindAttribute("", "name")->Value);
    EXPECT_EQ(ports, (std::vector<std::string>{"A", "B"}));
}

// Sending does nothing, so the content and its type stay in the object for the test to read.
class FakeResponse : public web::TWebResponse {
public:
    using web::TWebResponse::TWebResponse;
    void SendResponse() override {}
};

// The publisher is used as constructed, without setting a namespace. The request is dispatched
// directly, with no module behind it, which is why the first argument is null.
TEST_F(Registered, AnEmptyTargetNamespaceSettingGivesTheBuiltInOne) {
    publish::TWSDLHTMLPublish publisher("WSDLHTMLPublish1");
    EXPECT_EQ(publisher.WebDispatch().PathInfo(), "wsdl*");
    EXPECT_EQ(publisher.WebDispatch().MethodType(), web::mtAny);
    FakeRequest request({{web::rfPathInfo, "/wsdl/IHello"}, {web::rfServerPort, "80"}, {web::rfHost, "h"},
                         {web::rfScriptName, "/s"}});
    FakeResponse response(request);
    EXPECT_TRUE(publisher.DispatchRequest(nullptr, request, response));
    EXPECT_EQ(response.ContentType(), "text/xml; charset=\"utf-8\"");
    auto document = xml::Document::Parse(response.Content());
    EXPECT_EQ(document->DocumentElement()->FindAttribute("", "targetNamespace")->Value,
              publish::kDefaultTargetNamespace);
}

}  // namespace

#include "publish/WSDLPub.h"

#include <gtest/gtest.h>

#include <string>

#include "hello/HelloIntf.h"
#include "hello/HelloProgram.h"
#include "host/Program.h"
#include "support/FakeWeb.h"
#include "xml/XMLDoc.h"

namespace {

// One trailing "/" is dropped, the last segment becomes the name, and the route depends on that
// segment and the one before it. For "/wsdl//" the path becomes "/wsdl/", whose last segment is
// empty and follows "wsdl", so it is an interface document with an empty name.
TEST(ParseWsdlPath, RouteFromTheLastTwoSegments) {
    using publish::TWsdlRoute;
    struct Case {
        std::string PathInfo;
        TWsdlRoute Route;
        std::string Path, Name;
    } cases[] = {
        {"/wsdl", TWsdlRoute::PortTypeList, "/wsdl", "wsdl"},
        {"/wsdl/", TWsdlRoute::PortTypeList, "/wsdl", "wsdl"},
        {"/x/wsdl", TWsdlRoute::PortTypeList, "/x/wsdl", "wsdl"},
        {"/wsdl/IHello", TWsdlRoute::InterfaceDocument, "/wsdl/IHello", "IHello"},
        {"/wsdl/IHello/", TWsdlRoute::InterfaceDocument, "/wsdl/IHello", "IHello"},
        {"/wsdl/admin", TWsdlRoute::Forbidden, "/wsdl/admin", "admin"},
        {"/wsdl/admin/IHello", TWsdlRoute::Forbidden, "/wsdl/admin/IHello", "IHello"},
        {"/WSDL", TWsdlRoute::None, "/WSDL", "WSDL"},  // letter case counts here
        {"/Wsdl/IHello", TWsdlRoute::None, "/Wsdl/IHello", "IHello"},
        {"/wsdlx", TWsdlRoute::None, "/wsdlx", "wsdlx"},
        {"/wsdl/IHello/x", TWsdlRoute::None, "/wsdl/IHello/x", "x"},
        {"/wsdl//", TWsdlRoute::InterfaceDocument, "/wsdl/", ""},  // only one "/" is dropped
        {"wsdl", TWsdlRoute::PortTypeList, "wsdl", "wsdl"},
        {"", TWsdlRoute::None, "", ""},
    };
    for (const Case& c : cases) {
        publish::TWsdlPath path = publish::ParseWsdlPath(c.PathInfo);
        EXPECT_EQ(path.Route, c.Route) << c.PathInfo;
        EXPECT_EQ(path.Path, c.Path) << c.PathInfo;
        EXPECT_EQ(path.Name, c.Name) << c.PathInfo;
    }
}

TEST(TWSDLHTMLPublish, AnEmptyTargetNamespaceSettingGivesTheBuiltInOne) {
    host::StartServices(HelloProgram(), "/srv/cgi-bin/Hello.cgi");

    publish::TWSDLHTMLPublish publisher("WSDLHTMLPublish1");
    EXPECT_EQ(publisher.WebDispatch().PathInfo(), "wsdl*");
    EXPECT_EQ(publisher.WebDispatch().MethodType(), web::mtAny);
    testsupport::FakeRequest request({{web::RequestField::PathInfo, "/wsdl/IHello"},
                                      {web::RequestField::ServerPort, "80"},
                                      {web::RequestField::Host, "h"},
                                      {web::RequestField::ScriptName, "/s"}});
    testsupport::FakeResponse response(request);
    EXPECT_TRUE(publisher.DispatchRequest(nullptr, request, response));
    EXPECT_EQ(response.ContentType(), "text/xml; charset=\"utf-8\"");
    auto document = xml::Document::Parse(response.Content());
    EXPECT_EQ(document->DocumentElement()->FindAttribute("", "targetNamespace")->Value,
              publish::kDefaultTargetNamespace);
}

}  // namespace

// Every allocation on the road of a request fails in turn, one at a time:
// whichever it is, the answer is the normal one or a failure that names the
// shortage in the words of the layer that met it, never a crash or an
// unknown error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <new>
#include <set>
#include <string>

#include "base/Text.h"
#include "hello/HelloIntf.h"
#include "hello/HelloProgram.h"
#include "host/Program.h"
#include "module/Unit1.h"
#include "publish/PublishingService.h"
#include "soap/InvokeRegistry.h"
#include "soap/OPToSOAPDomConv.h"
#include "support/SoapMessages.h"
#include "support/StringBody.h"
#include "web/CGIApp.h"

namespace {

// The number of allocations to let through before one fails; -1: none fails.
long g_allocationsBeforeFailure = -1;

}  // namespace

// The replacements below pair malloc with free, which the compiler cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (g_allocationsBeforeFailure == 0) {
        g_allocationsBeforeFailure = -1;
        throw std::bad_alloc();
    }
    if (g_allocationsBeforeFailure > 0) --g_allocationsBeforeFailure;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

class StartupEnvironment : public ::testing::Environment {
public:
    void SetUp() override { host::StartServices(HelloProgram(), "/srv/cgi-bin/Hello.cgi"); }
};
const auto* const kStartup = ::testing::AddGlobalTestEnvironment(new StartupEnvironment);

enum class Answer {
    Normal,
    ApplicationErrorPage,
    PublisherErrorPage,
    ConverterFault,
    FixedTextFault,
    Soap12Fault,
    Escaped
};

const std::string kShortage = "Mémoire insuffisante";

// One request through the program's module, its `failAt`-th allocation
// failing, as the request cycle runs it; the output and what it is.
std::pair<Answer, std::string> Serve(const web::TEnvironment& environment, const std::string& body, long failAt,
                                     const std::string& normal) {
    web::TCGIRequest request(environment, testsupport::ReadFromString(body));
    std::string output;
    web::TCGIResponse response(request, [&output](std::string_view bytes) { output += bytes; });
    TWebModule1 module;
    bool escaped = false;
    g_allocationsBeforeFailure = failAt;
    try {
        const bool handled = module.HandleRequest(request, response);
        g_allocationsBeforeFailure = -1;
        if (handled && !response.Sent()) response.SendResponse();
    } catch (const std::bad_alloc&) {
        // The request cycle answers with its server-error page.
        escaped = true;
    }
    g_allocationsBeforeFailure = -1;
    if (escaped) return {Answer::Escaped, output};
    const std::string page = base::Utf8ToCp1252(kShortage);
    if (output.find(normal) != std::string::npos) return {Answer::Normal, output};
    if (output.find("<h1>Erreur d'application interne</h1>\r\n<p>" + page) != std::string::npos)
        return {Answer::ApplicationErrorPage, output};
    if (output.find("<h1>Erreur : " + page + "/") != std::string::npos) return {Answer::PublisherErrorPage, output};
    if (output.find("<faultactor/><faultcode>SOAP-ENV:Server</faultcode><faultstring>" + kShortage +
                    "</faultstring>") != std::string::npos)
        return {Answer::ConverterFault, output};
    if (output.find(soap::FixedTextFault(kShortage)) != std::string::npos) return {Answer::FixedTextFault, output};
    if (output.find("<env:Value>env:Receiver</env:Value></env:Code><env:Reason><env:Text xml:lang=\"fr\">" + kShortage +
                    "</env:Text>") != std::string::npos)
        return {Answer::Soap12Fault, output};
    return {Answer::Escaped, "unexpected: " + output};
}

struct Route {
    const char* name;
    std::string method, pathInfo, soapAction, body, normal;
    std::set<Answer> expected;  // each must be met at least once
    std::string contentType = "text/xml";
};

// Before a component has the request, the module words the failure.
bool Allowed(const Route& route, Answer answer) {
    return route.expected.count(answer) > 0 || answer == Answer::ApplicationErrorPage;
}

TEST(OutOfMemory, EveryAllocationOnTheRoadMayFail) {
    const std::string& sayHello = testsupport::kSayHelloRequest;
    const std::string wsdlCall =
        R"(<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>)"
        R"(<GetWSDLForPortType><PortType>IHello</PortType></GetWSDLForPortType></s:Body></s:Envelope>)";
    const Route routes[] = {
        {"SayHello",
         "POST",
         "/soap/IHello",
         "urn:HelloIntf-IHello#SayHello",
         sayHello,
         ">Hello World!</return>",
         {Answer::Normal, Answer::ConverterFault, Answer::FixedTextFault}},
        {"a publishing service call",
         "POST",
         "/soap/IWSDLPublish",
         "",
         wsdlCall,
         "GetWSDLForPortTypeResponse",
         {Answer::Normal, Answer::ConverterFault, Answer::FixedTextFault}},
        {"a WSDL document",
         "GET",
         "/wsdl/IHello",
         "",
         "",
         "<portType name=\"IHello\">",
         {Answer::Normal, Answer::PublisherErrorPage}},
        {"the service page", "GET", "/", "", "", "IHello", {Answer::Normal, Answer::ApplicationErrorPage}},
        // The content type is read without allocating, so every failure
        // comes once the request is known to speak SOAP 1.2 and is answered
        // in it.
        {"SayHello in SOAP 1.2",
         "POST",
         "/soap/IHello",
         "",
         R"(<?xml version="1.0"?><e:Envelope xmlns:e="http://www.w3.org/2003/05/soap-envelope"><e:Body>)"
         R"(<SayHello/></e:Body></e:Envelope>)",
         ">Hello World!</return>",
         {Answer::Normal, Answer::Soap12Fault},
         "application/soap+xml; action=\"urn:HelloIntf-IHello#SayHello\""},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        web::TEnvironment environment = {
            {"REQUEST_METHOD", route.method},      {"SERVER_PROTOCOL", "HTTP/1.1"},
            {"PATH_INFO", route.pathInfo},         {"SCRIPT_NAME", "/Hello.cgi"},
            {"SERVER_NAME", "localhost"},          {"SERVER_PORT", "80"},
            {"CONTENT_TYPE", route.contentType},   {"CONTENT_LENGTH", std::to_string(route.body.size())},
            {"HTTP_SOAPACTION", route.soapAction},
        };
        std::map<Answer, int> met;
        for (long failAt = 0;; ++failAt) {
            ASSERT_LT(failAt, 100000) << "never answered normally";
            auto [answer, output] = Serve(environment, route.body, failAt, route.normal);
            ++met[answer];
            if (answer != Answer::Escaped) {
                EXPECT_TRUE(Allowed(route, answer)) << "allocation " << failAt << ": " << output;
            } else {
                // Only a failure of the error answer itself may escape the module.
                EXPECT_EQ(output.rfind("unexpected", 0), std::string::npos)
                    << "allocation " << failAt << ": " << output;
            }
            if (answer == Answer::Normal) break;
        }
        for (Answer answer : route.expected) EXPECT_GT(met[answer], 0) << "never met: " << static_cast<int>(answer);
    }
}

}  // namespace

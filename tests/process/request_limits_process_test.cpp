// The body limit as a client meets it: the real program, a declared length
// and the exact bytes of the refusal.
#include <gtest/gtest.h>

#include <string>

#include "support/CgiProcess.h"
#include "support/SoapMessages.h"

namespace {

using testsupport::CgiResult;
using testsupport::Cp1252;
using testsupport::Env;

std::string Refusal(const std::string& declared, const std::string& limit) {
    std::string body = Cp1252(
        "<html><head><title>Requête trop volumineuse (413)</title></head><body>"
        "<h1>Requête trop volumineuse (413)</h1><P>Le corps de la requête (" +
        declared + " octets) dépasse la limite de " + limit + " octets.</P></body></html>");
    return "Status: 413 Request Entity Too Large\r\nContent-Type: text/html; charset=windows-1252\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nContent:\r\n\r\n" + body;
}

const std::string& kSayHello = testsupport::kSayHelloRequest;

TEST(RequestBodyLimit, ALongerDeclaredBodyIsRefusedWith413) {
    struct Case {
        std::string Name, Method, Path;
        Env Extra;
        std::string Expected;
    } cases[] = {
        {"one byte over the default", "POST", "/soap/IHello", {{"CONTENT_LENGTH", "1048577"}},
         Refusal("1048577", "1048576")},
        {"any route", "GET", "/", {{"CONTENT_LENGTH", "5000000000"}}, Refusal("5000000000", "1048576")},
        {"declared as HTTP_CONTENT_LENGTH", "POST", "/wsdl/IHello", {{"HTTP_CONTENT_LENGTH", "2000000"}},
         Refusal("2000000", "1048576")},
        {"the administrator's lower limit", "POST", "/soap/IHello",
         {{"CONTENT_LENGTH", "101"}, {"HELLO_MAX_REQUEST_BODY", "100"}}, Refusal("101", "100")},
        {"a request header cannot raise it", "POST", "/soap/IHello",
         {{"CONTENT_LENGTH", "1048577"}, {"HTTP_HELLO_MAX_REQUEST_BODY", "99999999"}}, Refusal("1048577", "1048576")},
    };
    for (const Case& c : cases) {
        Env extra = c.Extra;
        extra.emplace_back("HTTP_SOAPACTION", "urn:HelloIntf-IHello#SayHello");
        // The body's first byte arrives, then nothing for a while: a program
        // that read on would sit and wait for the rest.
        testsupport::PipeBehaviour pipes;
        pipes.InputPauseAt = 1;
        pipes.InputPauseSeconds = 3;
        CgiResult r = testsupport::RunCgi(testsupport::CgiEnv(c.Method, c.Path, extra), kSayHello, pipes);
        EXPECT_EQ(r.ExitCode, 0) << c.Name;
        EXPECT_EQ(r.Stdout, c.Expected) << c.Name;
        EXPECT_EQ(r.Stderr, "") << c.Name;
    }
}

TEST(RequestBodyLimit, ABodyWithinARaisedLimitIsServed) {
    Env extra = {{"CONTENT_LENGTH", std::to_string(kSayHello.size())},
                 {"HELLO_MAX_REQUEST_BODY", std::to_string(kSayHello.size())},
                 {"HTTP_SOAPACTION", "urn:HelloIntf-IHello#SayHello"}};
    CgiResult r = testsupport::RunCgi(testsupport::CgiEnv("POST", "/soap/IHello", extra), kSayHello);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Stdout.rfind("Status: 200 OK\r\n", 0), 0u) << r.Stdout;
    EXPECT_NE(r.Stdout.find("Hello World!"), std::string::npos) << r.Stdout;
}

}  // namespace

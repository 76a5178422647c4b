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
        {"one byte over the default",
         "POST",
         "/soap/IHello",
         {{"CONTENT_LENGTH", "1048577"}},
         Refusal("1048577", "1048576")},
        {"any route", "GET", "/", {{"CONTENT_LENGTH", "5000000000"}}, Refusal("5000000000", "1048576")},
        {"declared as HTTP_CONTENT_LENGTH",
         "POST",
         "/wsdl/IHello",
         {{"HTTP_CONTENT_LENGTH", "2000000"}},
         Refusal("2000000", "1048576")},
        {"the administrator's lower limit",
         "POST",
         "/soap/IHello",
         {{"CONTENT_LENGTH", "101"}, {"HELLO_MAX_REQUEST_BODY", "100"}},
         Refusal("101", "100")},
        {"a request header cannot raise it",
         "POST",
         "/soap/IHello",
         {{"CONTENT_LENGTH", "1048577"}, {"HTTP_HELLO_MAX_REQUEST_BODY", "99999999"}},
         Refusal("1048577", "1048576")},
    };
    for (const Case& c : cases) {
        Env extra = c.Extra;
        extra.emplace_back("HTTP_SOAPACTION", "urn:HelloIntf-IHello#SayHello");
        // The body's first byte arrives, then nothing for a while: the
        // refusal does not depend on the body (which is read and discarded
        // only after it).
        testsupport::PipeBehaviour pipes;
        pipes.InputPauseAt = 1;
        pipes.InputPauseSeconds = 1;
        CgiResult r = testsupport::RunCgi(testsupport::CgiEnv(c.Method, c.Path, extra), kSayHello, pipes);
        EXPECT_EQ(r.ExitCode, 0) << c.Name;
        EXPECT_EQ(r.Stdout, c.Expected) << c.Name;
        EXPECT_EQ(r.Stderr, "") << c.Name;
    }
}

// Some servers (Apache's mod_cgid) write the whole body before they read the
// answer: a program that went away without reading would cut that write
// short, and the client would get an empty reply instead of the 413. The
// refused body is read and thrown away, up to a bound.
TEST(RequestBodyLimit, ARefusedBodyIsReadAndDiscardedUpToABound) {
    constexpr std::size_t kDiscardBound = std::size_t{64} << 20;
    struct Case {
        std::string Name;
        std::size_t Size;
        bool ReadToTheEnd;
    } cases[] = {
        {"twice the limit", std::size_t{2} << 20, true},
        {"just past the bound", kDiscardBound + (std::size_t{1} << 20), false},
    };
    for (const Case& c : cases) {
        const std::string body(c.Size, 'x');
        Env extra = {{"CONTENT_LENGTH", std::to_string(c.Size)}, {"HTTP_SOAPACTION", "urn:HelloIntf-IHello#SayHello"}};
        testsupport::PipeBehaviour pipes;
        pipes.OutputDelaySeconds = 1;
        CgiResult r = testsupport::RunCgi(testsupport::CgiEnv("POST", "/soap/IHello", extra), body, pipes);
        EXPECT_EQ(r.ExitCode, 0) << c.Name;
        EXPECT_EQ(r.Stdout, Refusal(std::to_string(c.Size), "1048576")) << c.Name;
        EXPECT_EQ(r.Stderr, "") << c.Name;
        if (c.ReadToTheEnd) {
            EXPECT_EQ(r.InputWritten, c.Size) << c.Name;
        } else {
            EXPECT_GE(r.InputWritten, kDiscardBound) << c.Name;
            EXPECT_LT(r.InputWritten, c.Size) << c.Name;
        }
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

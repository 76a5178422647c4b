// The real Hello.cgi as a web server runs it: a chosen environment (nothing
// inherited), a body on standard input, and the exact bytes it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/CgiOutput.h"
#include "support/CgiProcess.h"

namespace {

using testsupport::CgiEnv;
using testsupport::CgiOutput;
using testsupport::CgiResult;
using testsupport::Env;
using testsupport::RunCgi;
using testsupport::SplitCgiOutput;

std::string Describe(const CgiResult& r) {
    return "exit " + std::to_string(r.ExitCode) + " signal " + std::to_string(r.Signal) + "\nstdout:\n" + r.Stdout +
           "\nstderr:\n" + r.Stderr;
}

// GET / as the reference answer of the default action.
const CgiResult& ServicePage() {
    static const CgiResult result = RunCgi(CgiEnv("GET", "/"));
    return result;
}

TEST(HelloCgi, GetRootIsFramedExactly) {
    const CgiResult& r = ServicePage();
    ASSERT_EQ(r.ExitCode, 0) << Describe(r);
    EXPECT_EQ(r.Stderr, "");
    CgiOutput s = SplitCgiOutput(r.Stdout);
    ASSERT_FALSE(s.Body.empty()) << Describe(r);
    EXPECT_EQ(s.Head, "Status: 200 OK\r\nContent-Type: text/html; charset=windows-1252\r\nContent-Length: " +
                          std::to_string(s.Body.size()) + "\r\nContent:\r\n\r\n");
}

TEST(HelloCgi, EmptyOrAbsentProtocolGetsTheBodyAlone) {
    std::string body = SplitCgiOutput(ServicePage().Stdout).Body;
    ASSERT_FALSE(body.empty());
    Env absent = CgiEnv("GET", "/", {{"SERVER_PROTOCOL", ""}});
    Env empty = absent;
    empty.emplace_back("SERVER_PROTOCOL", "");
    for (const Env& env : {absent, empty}) {
        CgiResult r = RunCgi(env);
        EXPECT_EQ(r.ExitCode, 0) << Describe(r);
        EXPECT_EQ(r.Stdout, body);
        EXPECT_EQ(r.Stderr, "");
    }
}

// Requests that the default action answers get the very bytes of GET /,
// whatever their method, path or body.
TEST(HelloCgi, DefaultRoutesAnswerWithTheServicePage) {
    struct Case {
        const char* method;
        const char* pathInfo;
        Env extra;
        std::string body;
    } cases[] = {
        {"POST", "/", {}, ""},
        {"post", "/", {{"CONTENT_LENGTH", "5"}}, "hello"},
        {"GET", "/soap", {}, ""},
        {"HEAD", "/soap", {}, ""},
        {"PUT", "/soap/IHello", {}, ""},
        {"DELETE", "/soap", {}, ""},
        {"GET", "", {}, ""},
        {"GET", "//", {}, ""},
        {"GET", "/x", {}, ""},
        {"POST", "/x/soap", {}, ""},
        // A declared length far beyond what arrives: no crash, no error here.
        {"POST", "/", {{"CONTENT_LENGTH", "1048576"}}, "0123456789"},
        {"POST", "/", {{"HTTP_CONTENT_LENGTH", "1048576"}}, "0123456789"},
        {"POST", "/", {{"CONTENT_LENGTH", "abc"}}, "ignored"},
    };
    const std::string& expected = ServicePage().Stdout;
    ASSERT_FALSE(expected.empty());
    for (const Case& c : cases) {
        CgiResult r = RunCgi(CgiEnv(c.method, c.pathInfo, c.extra), c.body);
        EXPECT_EQ(r.ExitCode, 0) << c.method << " " << c.pathInfo << "\n" << Describe(r);
        EXPECT_EQ(r.Stdout, expected) << c.method << " " << c.pathInfo;
        EXPECT_EQ(r.Stderr, "") << c.method << " " << c.pathInfo;
    }
}

// Route-level facts for what the other components answer: the SOAP endpoint
// always speaks XML, the inspection document is XML from the default action,
// and the publisher gives an empty answer without a content type for a
// "/wsdl" path it does not know.
TEST(HelloCgi, OtherRoutesReachTheirComponents) {
    struct Case {
        const char* method;
        const char* pathInfo;
        Env extra;
        const char* contentTypeLine;  // nullptr: the whole answer is `exact`
        std::string exact;
    } cases[] = {
        {"POST", "/SOAP/IHello", {{"CONTENT_LENGTH", "0"}}, "Content-Type: text/xml; charset=\"utf-8\"", ""},
        {"POST", "/soapbox", {}, "Content-Type: text/xml; charset=\"utf-8\"", ""},
        {"POST",
         "/soap",
         {{"HTTP_SOAPACTION", "\"urn:HelloIntf-IHello#SayHello\""}},
         "Content-Type: text/xml; charset=\"utf-8\"",
         ""},
        {"GET", "/Inspection.WSIL", {}, "Content-Type: text/xml; charset=\"utf-8\"", ""},
        {"GET", "/Wsdl/IHello", {}, nullptr, "Status: 200 OK\r\nContent:\r\n\r\n"},
        {"DELETE", "/wsdlx", {}, nullptr, "Status: 200 OK\r\nContent:\r\n\r\n"},
        {"POST", "/wsdl/IHello/x", {}, nullptr, "Status: 200 OK\r\nContent:\r\n\r\n"},
    };
    for (const Case& c : cases) {
        CgiResult r = RunCgi(CgiEnv(c.method, c.pathInfo, c.extra));
        std::string what = std::string(c.method) + " " + c.pathInfo;
        EXPECT_EQ(r.ExitCode, 0) << what << "\n" << Describe(r);
        EXPECT_EQ(r.Stderr, "") << what;
        if (!c.contentTypeLine) {
            EXPECT_EQ(r.Stdout, c.exact) << what;
            continue;
        }
        CgiOutput s = SplitCgiOutput(r.Stdout);
        EXPECT_TRUE(s.Head.rfind("Status: ", 0) == 0) << what << "\n" << r.Stdout;
        EXPECT_NE(s.Head.find(std::string("\r\n") + c.contentTypeLine), std::string::npos) << what << "\n" << r.Stdout;
        EXPECT_NE(s.Head.find("\r\nContent-Length: " + std::to_string(s.Body.size()) + "\r\n"), std::string::npos)
            << what << "\n"
            << r.Stdout;
    }
}

// A standard handle that is not open makes the request cycle fail before it
// starts: one report on standard error, nothing on standard output, exit 1.
TEST(HelloCgi, StartupFailureReportsOnStandardErrorAndExitsOne) {
    if (testsupport::ThroughFastCgi()) GTEST_SKIP() << "start-up of a process of its own, with broken standard handles";
    const std::string report =
        "Exception EHostIOError dans le module Hello.cgi dans 00000000.\r\n"
        "Descripteur d'entrée ou de sortie standard non valide.\r\n\r\n";
    struct Case {
        const char* what;
        const char* redirection;
        bool stdoutOpen;
    } cases[] = {
        {"standard input closed", "<&-", true},
        {"standard output closed", ">&-", false},
    };
    for (const Case& c : cases) {
        testsupport::ProgramCopy copy;
        const std::string script = "run.sh";
        copy.WriteFile(script, std::string("#!/bin/sh\nexec \"${0%/*}/Hello.cgi\" ") + c.redirection + "\n");
        std::filesystem::permissions(copy.Dir() + "/" + script, std::filesystem::perms::owner_all);
        CgiResult r = RunCgi(CgiEnv("GET", "/"), "", copy.Dir() + "/" + script);
        EXPECT_EQ(r.ExitCode, 1) << c.what << "\n" << Describe(r);
        EXPECT_EQ(r.Stderr, report) << c.what;
        if (c.stdoutOpen) {
            EXPECT_EQ(r.Stdout, "") << c.what;
        }
    }
}

}  // namespace

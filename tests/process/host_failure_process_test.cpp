// The program against a host that does not cooperate: non-blocking pipes
// with a slow reader or writer, a reader that goes away, too little memory.
#include <gtest/gtest.h>

#include <string>

#include "support/CgiProcess.h"
#include "support/SoapMessages.h"

namespace {

using testsupport::CgiResult;
using testsupport::Cp1252;
using testsupport::Env;
using testsupport::PipeBehaviour;

const std::string& kSayHello = testsupport::kSayHelloRequest;

Env SayHelloEnv() {
    return testsupport::CgiEnv("POST", "/soap/IHello",
                               {{"CONTENT_LENGTH", std::to_string(kSayHello.size())},
                                {"CONTENT_TYPE", "text/xml"},
                                {"HTTP_SOAPACTION", "urn:HelloIntf-IHello#SayHello"}});
}

// An answer larger than the smallest pipe, so that a reader that waits
// makes the program's writes block.
Env LargeAnswerEnv() { return testsupport::CgiEnv("GET", "/wsdl/IWSDLPublish"); }

// An answer many pipes long: a reader that goes away after its first read
// cannot leave the program room to finish, however the two are scheduled.
Env HugeAnswerEnv() { return testsupport::CgiEnv("GET", "/wsdl/" + std::string(30000, 'I')); }

TEST(SlowPipes, ASlowReaderGetsTheWholeAnswer) {
    CgiResult prompt = testsupport::RunCgi(LargeAnswerEnv());
    ASSERT_EQ(prompt.ExitCode, 0);
    ASSERT_GT(prompt.Stdout.size(), 4096u);
    PipeBehaviour pipes;
    pipes.NonBlocking = true;
    pipes.OutputPipeSize = 4096;
    pipes.OutputDelaySeconds = 0.5;
    CgiResult slow = testsupport::RunCgi(LargeAnswerEnv(), {}, pipes);
    EXPECT_EQ(slow.ExitCode, 0);
    EXPECT_EQ(slow.Stdout, prompt.Stdout);
    EXPECT_EQ(slow.Stderr, "");
}

TEST(SlowPipes, ABodyThatArrivesLateIsReadWhole) {
    CgiResult prompt = testsupport::RunCgi(SayHelloEnv(), kSayHello);
    ASSERT_NE(prompt.Stdout.find("Hello World!"), std::string::npos) << prompt.Stdout;
    PipeBehaviour pipes;
    pipes.NonBlocking = true;
    pipes.InputPauseAt = 10;
    pipes.InputPauseSeconds = 0.5;
    CgiResult late = testsupport::RunCgi(SayHelloEnv(), kSayHello, pipes);
    EXPECT_EQ(late.ExitCode, 0);
    EXPECT_EQ(late.Stdout, prompt.Stdout);
    EXPECT_EQ(late.Stderr, "");
}

TEST(SlowPipes, AnAnswerCutShortIsNeverFollowedByAnother) {
    CgiResult prompt = testsupport::RunCgi(HugeAnswerEnv());
    ASSERT_GT(prompt.Stdout.size(), 6 * 4096u);
    for (bool nonBlocking : {true, false}) {
        PipeBehaviour pipes;
        pipes.NonBlocking = nonBlocking;
        pipes.OutputPipeSize = 4096;
        pipes.OutputDelaySeconds = 0.3;
        pipes.CloseOutputAfter = 1;
        CgiResult cut = testsupport::RunCgi(HugeAnswerEnv(), {}, pipes);
        EXPECT_EQ(cut.ExitCode, 1) << nonBlocking;
        EXPECT_LT(cut.Stdout.size(), prompt.Stdout.size()) << nonBlocking;
        EXPECT_EQ(prompt.Stdout.substr(0, cut.Stdout.size()), cut.Stdout) << nonBlocking;
        EXPECT_EQ(cut.Stderr,
                  "Exception EHostIOError dans le module Hello.cgi dans 00000000.\r\n"
                  "Erreur d'écriture sur la sortie standard : Broken pipe.\r\n\r\n")
            << nonBlocking;
    }
}

#ifndef HELLO_SANITIZED
// The sanitizers reserve far more address space than any limit that would
// leave the program short of memory, so this runs in the release build only.
TEST(OutOfMemory, GivesTheServerErrorPageInTheSystemsOwnWords) {
    Env env = testsupport::CgiEnv("POST", "/soap/IHello",
                                  {{"CONTENT_LENGTH", "64000000"},
                                   {"HELLO_MAX_REQUEST_BODY", "64000000"},
                                   {"HTTP_SOAPACTION", "urn:HelloIntf-IHello#SayHello"}});
    PipeBehaviour pipes;
    pipes.Arguments = {"-c", "ulimit -v 16000 && exec \"$0\"", HELLO_CGI_PATH};
    CgiResult r = testsupport::RunCgi(env, kSayHello, pipes, "/bin/sh");
    std::string body = Cp1252(
        "<html><title>Erreur serveur interne 500</title>\r\n<h1>Erreur serveur interne 500</h1><hr>\r\n"
        "Exception : ENotEnoughMemory<br>\r\nMessage : Mémoire insuffisante<br></html>\r\n");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(
        r.Stdout,
        Cp1252(
            "Status: 500 Mémoire insuffisante\r\nContent-Type: text/html; charset=windows-1252\r\nContent-Length: ") +
            std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(r.Stderr, "");
}
#endif

}  // namespace

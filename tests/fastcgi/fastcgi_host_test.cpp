// Hello.cgi as a long-lived FastCGI responder: every answer is the CGI
// answer for the same request, whatever the instance served before, and the
// process ends only when told to (or when a setting says so).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/CgiProcess.h"
#include "support/FastCgiClient.h"

namespace {

using testsupport::CgiEnv;
using testsupport::CgiResult;
using testsupport::Env;
using testsupport::FastCgiInstance;
using testsupport::FastCgiRequest;
using testsupport::RunCgi;

std::string SayHelloEnvelope(const std::string& header = {}) {
    return "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">" +
           header +
           "<SOAP-ENV:Body><NS1:SayHello xmlns:NS1=\"urn:HelloIntf-IHello\"/></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

struct Kind {
    const char* name;
    Env env;
    std::string body;
};

Env Post(const std::string& path, const std::string& body, const std::string& action) {
    return CgiEnv(
        "POST", path,
        {{"CONTENT_TYPE", "text/xml"}, {"CONTENT_LENGTH", std::to_string(body.size())}, {"HTTP_SOAPACTION", action}});
}

// Requests of every sort, the failing ones among them, so that whatever one
// leaves behind shows in the next.
std::vector<Kind> MixedKinds() {
    const std::string hello = SayHelloEnvelope();
    const std::string mustUnderstand = SayHelloEnvelope(
        "<SOAP-ENV:Header><h:Ticket xmlns:h=\"urn:x\" SOAP-ENV:mustUnderstand=\"1\">t</h:Ticket></SOAP-ENV:Header>");
    const std::string broken = "<SOAP-ENV:Envelope><unclosed>";
    const std::string list =
        "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<SOAP-ENV:Body><NS1:GetPortTypeList xmlns:NS1=\"http://hello-soap.example/soap/types\"/>"
        "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return {
        {"GET /", CgiEnv("GET", "/"), {}},
        {"GET / detail", CgiEnv("GET", "/", {{"QUERY_STRING", "intf=IHello&types=1"}}), {}},
        {"GET / bad query", CgiEnv("GET", "/", {{"QUERY_STRING", "intf=IHello&types=%G1"}}), {}},
        {"GET /wsdl/IHello", CgiEnv("GET", "/wsdl/IHello"), {}},
        {"GET /wsdl/IHello other host",
         CgiEnv("GET", "/wsdl/IHello", {{"HTTP_HOST", "balancer.example:8443"}, {"SERVER_PORT", "8443"}}),
         {}},
        {"GET /wsdl", CgiEnv("GET", "/wsdl"), {}},
        {"GET /inspection.wsil", CgiEnv("GET", "/inspection.wsil"), {}},
        {"HTTP/1.0-less GET", CgiEnv("GET", "/", {{"SERVER_PROTOCOL", ""}}), {}},
        {"SayHello", Post("/soap/IHello", hello, "\"urn:HelloIntf-IHello#SayHello\""), hello},
        {"SayHello by path", Post("/soap/IHello", hello, ""), hello},
        {"mustUnderstand fault", Post("/soap/IHello", mustUnderstand, "\"urn:HelloIntf-IHello#SayHello\""),
         mustUnderstand},
        {"unreadable envelope", Post("/soap/IHello", broken, "\"urn:HelloIntf-IHello#SayHello\""), broken},
        {"unknown action", Post("/soap/IHello", hello, "\"urn:Nobody#Nothing\""), hello},
        {"short body", CgiEnv("POST", "/soap/IHello", {{"CONTENT_LENGTH", "100000"}}), hello},
        {"GetPortTypeList", Post("/soap/IWSDLPublish", list, "\"\""), list},
    };
}

// The types table shows where each type record lies in memory: the same in
// every run of the static program, but not in a position-independent
// (sanitizer) build. Only those cells are set aside.
std::string WithoutAddresses(const std::string& answer) {
    if (answer.find("<h3>Registered Types</h3>") == std::string::npos) return answer;
    std::string out;
    std::size_t at = 0;
    for (std::size_t cell; (cell = answer.find("<td class=\"TblRow", at)) != std::string::npos;) {
        std::size_t text = answer.find('>', cell) + 1;
        std::size_t end = answer.find("</td>", text);
        if (end == std::string::npos) break;
        bool digits = end > text && answer.find_first_not_of("0123456789", text) >= end;
        out.append(answer, at, text - at);
        out += digits ? "address" : answer.substr(text, end - text);
        at = end;
    }
    return out + answer.substr(at);
}

// The CGI answers, from a process of its own each.
std::vector<std::string> CgiAnswers(const std::vector<Kind>& kinds) {
    std::vector<std::string> answers;
    for (const Kind& kind : kinds) {
        CgiResult r = RunCgi(kind.env, kind.body);
        EXPECT_EQ(r.ExitCode, 0) << kind.name;
        answers.push_back(WithoutAddresses(r.Stdout));
    }
    return answers;
}

TEST(FastCgiResponder, AFailedRequestLeavesNothingBehindForTheNext) {
    const std::vector<Kind> kinds = MixedKinds();
    const std::vector<std::string> expected = CgiAnswers(kinds);
    FastCgiInstance instance;
    // Every ordered pair: each kind right after each other kind.
    for (std::size_t first = 0; first < kinds.size(); ++first) {
        for (std::size_t second = 0; second < kinds.size(); ++second) {
            for (std::size_t k : {first, second}) {
                CgiResult r = FastCgiRequest(instance.Address(), kinds[k].env, kinds[k].body);
                ASSERT_EQ(r.ExitCode, 0) << kinds[k].name;
                ASSERT_EQ(WithoutAddresses(r.Stdout), expected[k]) << kinds[k].name << " after " << kinds[first].name;
                ASSERT_EQ(r.Stderr, "");
            }
        }
    }
    EXPECT_EQ(instance.Stop(), 0);
    EXPECT_EQ(instance.Stderr(), "");
}

// Many requests to one process: every answer checked, memory flat.
TEST(FastCgiResponder, HundredThousandMixedRequestsWithFlatMemory) {
    const char* setting = std::getenv("HELLO_LOAD_REQUESTS");
    const long total = setting ? std::atol(setting) : 100000;
    const long warmUp = total / 10;
    const std::vector<Kind> kinds = MixedKinds();
    const std::vector<std::string> expected = CgiAnswers(kinds);
    FastCgiInstance instance;
    std::mt19937 random(12345);
    long wrong = 0, residentAfterWarmUp = 0;
    for (long i = 0; i < total; ++i) {
        if (i == warmUp) residentAfterWarmUp = instance.ResidentKilobytes();
        std::size_t k = random() % kinds.size();
        CgiResult r = FastCgiRequest(instance.Address(), kinds[k].env, kinds[k].body);
        if (WithoutAddresses(r.Stdout) != expected[k] || r.ExitCode != 0) {
            if (wrong++ == 0) ADD_FAILURE() << "request " << i << " (" << kinds[k].name << "):\n" << r.Stdout;
        }
    }
    long residentAtEnd = instance.ResidentKilobytes();
    EXPECT_EQ(wrong, 0);
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(residentAtEnd - residentAfterWarmUp, 1024)
        << "resident memory " << residentAfterWarmUp << " kB after warm-up, " << residentAtEnd << " kB at the end";
#else
    // The sanitizer's allocator holds freed blocks back on purpose, so the
    // resident size says nothing here; its leak check runs when the instance exits.
    (void)residentAfterWarmUp;
    (void)residentAtEnd;
#endif
    EXPECT_EQ(instance.Stop(), 0);
    EXPECT_EQ(instance.Stderr(), "");
}

TEST(FastCgiResponder, SigtermFinishesTheRequestInProgressThenExitsZero) {
    const Kind sayHello = MixedKinds()[8];
    const std::string expected = RunCgi(sayHello.env, sayHello.body).Stdout;
    FastCgiInstance instance;
    testsupport::FastCgiPendingRequest pending(instance.Address(), sayHello.env, sayHello.body,
                                               sayHello.body.size() / 2);
    // The request is under way and waits for the rest of its body.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(instance.Pid(), SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    CgiResult r = pending.Finish();
    EXPECT_EQ(r.Stdout, expected);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(instance.Wait(), 0);
    EXPECT_EQ(instance.Stderr(), "");
}

TEST(FastCgiResponder, SigtermWhileWaitingExitsZeroAtOnce) {
    FastCgiInstance instance;
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(instance.Stop(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST(FastCgiResponder, ClientsGoneMidAnswerCostOnlyTheirOwnRequests) {
    const Kind wsdl = MixedKinds()[3];
    const std::string expected = RunCgi(wsdl.env, wsdl.body).Stdout;
    FastCgiInstance instance;
    for (int i = 0; i < 50; ++i) FastCgiRequest(instance.Address(), wsdl.env, wsdl.body, 20.0, /*abandon=*/true);
    CgiResult r = FastCgiRequest(instance.Address(), wsdl.env, wsdl.body);
    EXPECT_EQ(r.Stdout, expected);
    EXPECT_EQ(instance.Stop(), 0);
}

// The workers of an instance, from /proc.
std::vector<std::string> Workers(pid_t pid) {
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<std::string> pids;
    for (std::string child; children >> child;) pids.push_back(child);
    std::sort(pids.begin(), pids.end());
    return pids;
}

// Takes a process id off the front of `text`.
bool TakePid(std::string_view& text) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    text.remove_prefix(digits);
    return digits > 0;
}

bool TakeWord(std::string_view& text, std::string_view word) {
    if (!text.starts_with(word)) return false;
    text.remove_prefix(word.size());
    return true;
}

// The supervisor's line for a worker that served its share: it asked for
// its replacement, or (when its end came first) was found recycled.
bool IsRecycledLine(std::string_view line) {
    return TakeWord(line, "Hello.cgi: worker ") && TakePid(line) &&
           (TakeWord(line, " stops by itself (recycled, or out of memory): worker ") ||
            TakeWord(line, " recycled: worker ")) &&
           TakePid(line) && line == " started in its place";
}

// The number of lines of `text`, when each is a recycling line; -1 if any other.
int RecycledLines(const std::string& text) {
    int count = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos || !IsRecycledLine(std::string_view(text).substr(start, end - start))) return -1;
        ++count;
        start = end + 1;
    }
    return count;
}

// A worker that has served its share is replaced; the socket and the
// service stay, and no request is lost on the way.
TEST(FastCgiResponder, RecycledWorkersAreReplacedWithoutALostRequest) {
    const Kind page = MixedKinds()[0];
    const std::string expected = RunCgi(page.env).Stdout;
    FastCgiInstance instance(HELLO_CGI_PATH, {{"HELLO_FASTCGI_MAX_REQUESTS", "3"}});
    std::vector<std::string> before = Workers(instance.Pid());
    for (int i = 0; i < 200 && before.size() != 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        before = Workers(instance.Pid());
    }
    EXPECT_EQ(before.size(), 2u);
    std::vector<std::thread> clients;
    std::atomic<int> wrong{0};
    for (int c = 0; c < 4; ++c)
        clients.emplace_back([&] {
            for (int i = 0; i < 10; ++i)
                if (FastCgiRequest(instance.Address(), page.env).Stdout != expected) ++wrong;
        });
    for (auto& client : clients) client.join();
    EXPECT_EQ(wrong, 0);
    std::vector<std::string> after = Workers(instance.Pid());
    for (int i = 0; i < 200 && after.size() != 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        after = Workers(instance.Pid());
    }
    EXPECT_EQ(after.size(), 2u);
    EXPECT_NE(after, before);
    EXPECT_EQ(instance.Stop(), 0);
    // 40 requests, 3 a worker (more for one that answers what was queued
    // when it stopped): replacements, each one said.
    EXPECT_GE(RecycledLines(instance.Stderr()), 3) << instance.Stderr();
}

// The worker of the first request stays for the second and is replaced
// right after it, not a request later.
TEST(FastCgiResponder, AWorkerIsReplacedRightAfterItsShare) {
    const Kind page = MixedKinds()[0];
    const std::string expected = RunCgi(page.env).Stdout;
    FastCgiInstance instance(HELLO_CGI_PATH, {{"HELLO_FASTCGI_MAX_REQUESTS", "2"}}, false, /*workers=*/1);
    // The one worker, once it is there and is not `old`; empty after 5 s.
    auto worker = [&](const std::string& old) {
        for (int i = 0; i < 500; ++i) {
            const std::vector<std::string> now = Workers(instance.Pid());
            if (now.size() == 1 && now[0] != old) return now[0];
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::string();
    };
    const std::string first = worker({});
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(FastCgiRequest(instance.Address(), page.env).Stdout, expected);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Workers(instance.Pid()), std::vector<std::string>{first}) << "replaced after one request";
    EXPECT_EQ(FastCgiRequest(instance.Address(), page.env).Stdout, expected);
    const std::string second = worker(first);
    EXPECT_FALSE(second.empty()) << "not replaced after two requests";
    EXPECT_EQ(FastCgiRequest(instance.Address(), page.env).Stdout, expected);
    EXPECT_EQ(instance.Stop(), 0);
    EXPECT_EQ(RecycledLines(instance.Stderr()), 1) << instance.Stderr();
    EXPECT_NE(instance.Stderr().find("worker " + first + " "), std::string::npos) << instance.Stderr();
    EXPECT_NE(instance.Stderr().find(": worker " + second + " started in its place"), std::string::npos)
        << instance.Stderr();
}

TEST(FastCgiResponder, ServesTheListeningSocketItIsGivenAsStandardInput) {
    const Kind sayHello = MixedKinds()[8];
    const std::string expected = RunCgi(sayHello.env, sayHello.body).Stdout;
    FastCgiInstance instance(HELLO_CGI_PATH, {}, /*onStandardInput=*/true);
    EXPECT_EQ(FastCgiRequest(instance.Address(), sayHello.env, sayHello.body).Stdout, expected);
    // The web server or spawner that handed over the socket runs as many
    // processes as it wants: one worker each.
    EXPECT_EQ(Workers(instance.Pid()).size(), 1u);
    EXPECT_EQ(instance.Stop(), 0);
}

// Running out of memory: the request is answered as a CGI process with the
// same limit answers it, then the worker ends and a fresh one serves on.
TEST(FastCgiResponder, AnAllocationFailureIsAnsweredThenEndsTheWorker) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's allocator needs far more address space than the limit allows";
#else
    testsupport::ProgramCopy copy;
    const std::string limited = copy.Dir() + "/limited.sh";
    copy.WriteFile("limited.sh", "#!/bin/sh\nulimit -v 65536\nexec \"" + copy.Program() + "\" \"$@\"\n");
    chmod(limited.c_str(), 0700);
    const std::string body(80u << 20, 'x');
    const Env env = CgiEnv(
        "POST", "/soap/IHello",
        {{"CONTENT_LENGTH", std::to_string(body.size())}, {"HELLO_MAX_REQUEST_BODY", std::to_string(body.size())}});
    CgiResult cgi = RunCgi(env, body, limited);
    ASSERT_EQ(cgi.Stdout.rfind("Status: 500 ", 0), 0u) << cgi.Stdout;

    // The limits are the program's own, set where it starts.
    FastCgiInstance instance(limited, {{"HELLO_MAX_REQUEST_BODY", std::to_string(body.size())},
                                       {"HELLO_FASTCGI_MAX_MEMORY", std::to_string(body.size() * 2)}});
    CgiResult r = FastCgiRequest(instance.Address(), env, body);
    EXPECT_EQ(r.Stdout, cgi.Stdout);
    const Kind page = MixedKinds()[0];
    for (int i = 0; i < 4; ++i) EXPECT_EQ(FastCgiRequest(instance.Address(), page.env).Stdout, RunCgi(page.env).Stdout);
    EXPECT_EQ(instance.Stop(), 0);
    EXPECT_NE(instance.Stderr().find("out of memory"), std::string::npos) << instance.Stderr();
#endif
}

// A CGI run may get words of the query string as arguments: they must not
// make it bind a socket.
TEST(FastCgiResponder, TheFlagMeansNothingToAProgramStartedAsCgi) {
    testsupport::ProgramCopy copy;
    const std::string socket = copy.Dir() + "/chosen.sock";
    copy.WriteFile("run.sh", "#!/bin/sh\nexec \"" + copy.Program() + "\" --fastcgi \"" + socket + "\"\n");
    chmod((copy.Dir() + "/run.sh").c_str(), 0700);
    Env env = CgiEnv("GET", "/", {{"GATEWAY_INTERFACE", "CGI/1.1"}});
    CgiResult viaFlag = RunCgi(env, {}, copy.Dir() + "/run.sh");
    EXPECT_EQ(viaFlag.ExitCode, 0);
    EXPECT_EQ(viaFlag.Stdout, RunCgi(env).Stdout);
    EXPECT_FALSE(std::filesystem::exists(socket));
}

// Words that are not the responder's options are a CGI run's arguments,
// whoever started it.
TEST(FastCgiResponder, OtherArgumentsLeaveTheProgramACgiProgram) {
    testsupport::PipeBehaviour pipes;
    pipes.Arguments = {"intf=IHello", "--fastcgi"};
    Env env = CgiEnv("GET", "/");
    CgiResult r = RunCgi(env, {}, pipes);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Stdout, RunCgi(env).Stdout);
}

// Listening addresses are numeric: a host name is refused at once, with a
// word on standard error, instead of being looked up.
TEST(FastCgiResponder, AHostNameAsListeningAddressIsRefused) {
    testsupport::ProgramCopy copy;
    testsupport::PipeBehaviour pipes;
    pipes.Arguments = {"--fastcgi", "localhost:1"};
    CgiResult r = RunCgi({}, {}, pipes, copy.Program(), 5.0);
    EXPECT_FALSE(r.TimedOut);
    EXPECT_NE(r.ExitCode, 0);
    EXPECT_NE(r.Stderr.find("localhost"), std::string::npos) << r.Stderr;
}

}  // namespace

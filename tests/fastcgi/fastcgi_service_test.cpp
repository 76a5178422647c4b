// Hello.cgi as a FastCGI service: no client holds back another, time
// limits close what stalls, the supervisor replaces its workers and stops
// gracefully, and the listening addresses and socket files are what the
// administrator wrote and nothing else.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/CgiProcess.h"
#include "support/FastCgiClient.h"

// Starts Hello.cgi as a FastCGI service and judges it from outside: by its answers, its worker
// list in /proc, its exit status and its standard error. WsdlAnswer supplies the reference, the
// output of the same program run as plain CGI. Tests of clients, time limits and workers start the
// service through FastCgiInstance. Those that choose arguments, environment or an inherited socket
// use Service, and ExpectRefused covers starts that must fail. Where a test checks both exit and
// error text, it waits for the exit first, so that the text is complete.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using testsupport::CgiEnv;
using testsupport::CgiResult;
using testsupport::Env;
using testsupport::FastCgiConnection;
using testsupport::FastCgiInstance;
using testsupport::FastCgiRequest;
using testsupport::RunCgi;

const Env& Wsdl() {
    static const Env env = CgiEnv("GET", "/wsdl/IHello");
    return env;
}

// The expected answer comes from a plain CGI run rather than a literal, so the tests demand that
// both ways of serving agree byte for byte. The static runs the program once per test process. Its
// initialisation is thread-safe, which matters because the four clients of Load may ask for it at
// the same moment.
const std::string& WsdlAnswer() {
    static const std::string answer = RunCgi(Wsdl()).Stdout;
    return answer;
}

std::string SayHelloBody() {
    return "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<SOAP-ENV:Body><NS1:SayHello xmlns:NS1=\"urn:HelloIntf-IHello\"/></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// CONTENT_LENGTH is computed from SayHelloBody, 198 bytes as it stands, so the two must be sent
// together. The inner quotes around the SOAPACTION value are part of the header.
Env SayHelloEnv() {
    return CgiEnv("POST", "/soap/IHello",
                  {{"CONTENT_TYPE", "text/xml"},
                   {"CONTENT_LENGTH", std::to_string(SayHelloBody().size())},
                   {"HTTP_SOAPACTION", "\"urn:HelloIntf-IHello#SayHello\""}});
}

// The kernel lists here the children created by the supervisor's main thread, separated by spaces.
// If the file cannot be opened, for instance because the supervisor is gone, the result is empty
// rather than an error. The list is only a snapshot, hence the polling in WaitForWorkers.
std::vector<pid_t> Workers(pid_t supervisor) {
    std::ifstream children("/proc/" + std::to_string(supervisor) + "/task/" + std::to_string(supervisor) + "/children");
    std::vector<pid_t> pids;
    for (pid_t child; children >> child;) pids.push_back(child);
    std::sort(pids.begin(), pids.end());
    return pids;
}

// Waits until the supervisor has `count` workers, none of them in `old`.
bool WaitForWorkers(pid_t supervisor, std::size_t count, const std::vector<pid_t>& old = {}) {
    // Polls up to 500 times, 10 ms apart, so it gives up after about 5 s. The count must match
    // exactly: with two workers wanted, two old ones and one new make 3, and the wait goes on
    // until the old ones have left. An empty `old` makes any set of the right size acceptable.
    for (int i = 0; i < 500; ++i) {
        std::vector<pid_t> now = Workers(supervisor);
        bool fresh = std::none_of(now.begin(), now.end(),
                                  [&](pid_t p) { return std::find(old.begin(), old.end(), p) != old.end(); });
        if (now.size() == count && fresh) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Sends the request a byte at a time, `pause` apart, on a connection of its own.
void SendSlowly(const std::string& address, const std::string& bytes, std::chrono::milliseconds pause,
                std::atomic<bool>& stop) {
    FastCgiConnection connection(address);
    for (char c : bytes) {
        // The flag is looked at before each byte, so after `stop` is set the thread ends within
        // about one pause, and the caller can join it without waiting for the rest of the request.
        if (stop) return;
        if (!connection.Send(std::string_view(&c, 1))) return;
        std::this_thread::sleep_for(pause);
    }
}

TEST(FastCgiService, ASlowClientAndAnIdleOneDoNotHoldBackAnother) {
    // A single worker forces the idle, the slow and the prompt client onto the same process, so
    // the answer cannot come from a free neighbour.
    FastCgiInstance instance(HELLO_CGI_PATH, {}, false, 1);
    FastCgiConnection idle(instance.Address());
    std::atomic<bool> stop{false};
    // At 20 ms a byte the 198-byte body alone takes about 4 s, so the slow request is still
    // unfinished when the prompt ones begin after 200 ms. std::ref is needed because std::thread
    // copies its arguments, and `stop` must outlive the thread, which the join below ensures.
    std::thread slow(SendSlowly, instance.Address(), testsupport::FastCgiRequestBytes(1, SayHelloEnv(), SayHelloBody()),
                     20ms, std::ref(stop));
    std::this_thread::sleep_for(200ms);
    for (int i = 0; i < 5; ++i) {
        CgiResult r = FastCgiRequest(instance.Address(), Wsdl(), {}, 5.0);
        EXPECT_FALSE(r.TimedOut);
        EXPECT_EQ(r.Stdout, WsdlAnswer());
    }
    stop = true;
    slow.join();
    EXPECT_EQ(instance.Stop(), 0);
}

TEST(FastCgiService, AThousandIdleConnectionsDoNotHoldBackAnother) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_max < 1100) GTEST_SKIP() << "the file limit is too low for a thousand connections";
    // The 100 above the thousand leave room for the descriptors that are already open. A higher
    // soft limit is kept: 1024 becomes 1100, 4096 stays. This must come before the instance
    // starts, because a process inherits its limits when it is created, and both ends of the
    // connections need the descriptors.
    files.rlim_cur = std::max<rlim_t>(files.rlim_cur, 1100);
    setrlimit(RLIMIT_NOFILE, &files);
    FastCgiInstance instance(HELLO_CGI_PATH, {}, false, 1);
    std::vector<std::unique_ptr<FastCgiConnection>> idle;
    for (int i = 0; i < 1000; ++i) idle.push_back(std::make_unique<FastCgiConnection>(instance.Address()));
    CgiResult r = FastCgiRequest(instance.Address(), Wsdl(), {}, 5.0);
    EXPECT_FALSE(r.TimedOut);
    EXPECT_EQ(r.Stdout, WsdlAnswer());
    idle.clear();
    EXPECT_EQ(instance.Stop(), 0);
}

// HELLO_FASTCGI_TIMEOUT: a connection that sends nothing, or too slowly to
// finish its request in time, is closed.
TEST(FastCgiService, IdleAndSlowConnectionsAreClosedAtTheTimeLimit) {
    FastCgiInstance instance(HELLO_CGI_PATH, {{"HELLO_FASTCGI_TIMEOUT", "1"}}, false, 1);
    FastCgiConnection idle(instance.Address());
    FastCgiConnection slow(instance.Address());
    const std::string request = testsupport::FastCgiRequestBytes(1, SayHelloEnv(), SayHelloBody());
    const auto started = std::chrono::steady_clock::now();
    bool closed = false;
    // One byte about every 0.1 s never leaves a silence of 1 s, so a limit that began anew with
    // each byte would not close this connection. The 198 bytes of the body alone would then take
    // some 20 s, well past the 10 s allowed below. Passing therefore takes a limit on the whole
    // request.
    for (std::size_t i = 0; i < request.size() && !closed; ++i) {
        closed = !slow.Send(request.substr(i, 1)) || slow.ClosedWithin(0.1);
    }
    EXPECT_TRUE(closed || slow.ClosedWithin(5.0));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_TRUE(idle.ClosedWithin(5.0));
    EXPECT_EQ(FastCgiRequest(instance.Address(), Wsdl()).Stdout, WsdlAnswer());
    EXPECT_EQ(instance.Stop(), 0);
}

TEST(FastCgiService, SigtermWhileAClientStallsEndsAtTheTimeLimit) {
    FastCgiInstance instance(HELLO_CGI_PATH, {{"HELLO_FASTCGI_TIMEOUT", "2"}}, false, 1);
    const std::string body = SayHelloBody();
    // Half of the body, 99 of 198 bytes, leaves the worker with a request it has begun and cannot
    // finish. The pause that follows gives it time to take the connection before the signal. With
    // a limit of 2 s the exit must then come within 8 s.
    testsupport::FastCgiPendingRequest stalled(instance.Address(), SayHelloEnv(), body, body.size() / 2);
    std::this_thread::sleep_for(200ms);
    const auto started = std::chrono::steady_clock::now();
    kill(instance.Pid(), SIGTERM);
    EXPECT_EQ(instance.Wait(15.0), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
}

// Every connection the service took is answered: those being read, and
// those still waiting in the queue when the signal came.
TEST(FastCgiService, SigtermAndSigintAnswerEveryConnectionAlreadyMade) {
    for (int signal : {SIGTERM, SIGINT}) {
        FastCgiInstance instance(HELLO_CGI_PATH, {}, false, 2);
        std::vector<std::unique_ptr<FastCgiConnection>> connections;
        // Fifty requests against two workers, with no answer read until the signal has been sent,
        // so that some are likely to be still waiting at that moment. Reading happens afterwards,
        // on the connections already open.
        for (int i = 0; i < 50; ++i) {
            connections.push_back(std::make_unique<FastCgiConnection>(instance.Address()));
            connections.back()->Send(testsupport::FastCgiRequestBytes(1, Wsdl(), {}));
        }
        kill(instance.Pid(), signal);
        for (auto& connection : connections)
            EXPECT_EQ(testsupport::StdoutOf(connection->Read(1)), WsdlAnswer()) << "signal " << signal;
        EXPECT_EQ(instance.Wait(), 0);
        EXPECT_EQ(instance.Stderr(), "");
    }
}

// Requests in a loop from several clients, every answer checked.
class Load {
public:
    // The threads start in the constructor's body, when the flag and counters they use are already
    // initialised. They capture `this`, so the object must stay where it is, and Finish must run
    // before it is destroyed: destroying a std::thread that is still joinable ends the whole
    // process.
    explicit Load(const std::string& address) {
        for (int c = 0; c < 4; ++c)
            m_clients.emplace_back([this, address] {
                while (!m_stop) {
                    CgiResult r = FastCgiRequest(address, Wsdl(), {}, 10.0);
                    ++m_total;
                    if (r.Stdout != WsdlAnswer()) ++m_wrong;
                }
            });
    }
    // Stops; the number of wrong answers.
    int Finish() {
        // The flag is seen between requests, so each client completes the one it is in, which may
        // take up to its 10 s limit. Only after the joins are the two counters final, which is why
        // Total is read after Finish.
        m_stop = true;
        for (auto& client : m_clients) client.join();
        return m_wrong;
    }
    int Total() const { return m_total; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_total{0}, m_wrong{0};
    std::vector<std::thread> m_clients;
};

TEST(FastCgiService, SighupReplacesEveryWorkerWithoutALostRequest) {
    FastCgiInstance instance(HELLO_CGI_PATH, {}, false, 2);
    ASSERT_TRUE(WaitForWorkers(instance.Pid(), 2));
    const std::vector<pid_t> before = Workers(instance.Pid());
    Load load(instance.Address());
    std::this_thread::sleep_for(200ms);
    for (int i = 0; i < 3; ++i) {
        const std::vector<pid_t> old = Workers(instance.Pid());
        kill(instance.Pid(), SIGHUP);
        EXPECT_TRUE(WaitForWorkers(instance.Pid(), 2, old));
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(load.Finish(), 0) << "of " << load.Total();
    EXPECT_GT(load.Total(), 0);
    EXPECT_EQ(instance.Stop(), 0);
    // One line for each reload, naming the new workers and the old.
    const std::string lines = instance.Stderr();
    std::istringstream read(lines);
    int reloads = 0;
    for (std::string line; std::getline(read, line); ++reloads) {
        EXPECT_EQ(line.rfind("Hello.cgi: reload (SIGHUP): workers ", 0), 0u) << line;
        EXPECT_TRUE(line.ends_with(" stopping")) << line;
        EXPECT_NE(line.find(" started, workers "), std::string::npos) << line;
    }
    EXPECT_EQ(reloads, 3) << lines;
    EXPECT_NE(lines.find("workers " + std::to_string(before[0]) + " " + std::to_string(before[1]) + " stopping\n"),
              std::string::npos)
        << lines;
}

TEST(FastCgiService, AKilledWorkerIsReplaced) {
    FastCgiInstance instance(HELLO_CGI_PATH, {}, false, 2);
    ASSERT_TRUE(WaitForWorkers(instance.Pid(), 2));
    const std::vector<pid_t> before = Workers(instance.Pid());
    kill(before[0], SIGKILL);
    // Only the killed worker is named as old, since the other one is expected to live on. Naming
    // both would make the wait fail although the replacement had arrived.
    EXPECT_TRUE(WaitForWorkers(instance.Pid(), 2, {before[0]}));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(FastCgiRequest(instance.Address(), Wsdl()).Stdout, WsdlAnswer());
    EXPECT_EQ(instance.Stop(), 0);
    EXPECT_NE(instance.Stderr().find("killed by signal 9"), std::string::npos) << instance.Stderr();
}

// ------------------------------------------------------ a hostile client

// Opens a connection without waiting: -1 while the queue is full.
int ConnectNow(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un un{};
    un.sun_family = AF_UNIX;
    std::strcpy(un.sun_path, path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&un), sizeof un) == 0) return fd;
    close(fd);
    return -1;
}

// Raises this process's descriptor limit to `wanted`; false when the hard
// limit does not allow it.
bool RaiseDescriptorLimit(rlim_t wanted) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_max < wanted) return false;
    files.rlim_cur = std::max(files.rlim_cur, wanted);
    return setrlimit(RLIMIT_NOFILE, &files) == 0;
}

// The limits are the operator's: a request parameter that names one is an
// ordinary variable, and the program's own environment sets them, in
// persistent mode as in a CGI run.
TEST(FastCgiService, OnlyTheProgramsEnvironmentSetsTheBodyLimit) {
    const std::string body(400, 'x');
    auto post = [&](const Env& extra) {
        Env env = testsupport::CgiEnv("POST", "/soap/IHello", {{"CONTENT_LENGTH", std::to_string(body.size())}});
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    };
    const Env plain = post({});
    const std::string refusedAt100 = RunCgi(post({{"HELLO_MAX_REQUEST_BODY", "100"}}), body).Stdout;
    ASSERT_EQ(refusedAt100.rfind("Status: 413 ", 0), 0u) << refusedAt100;
    {
        FastCgiInstance limited(HELLO_CGI_PATH, {{"HELLO_MAX_REQUEST_BODY", "100"}}, false, 1);
        EXPECT_EQ(FastCgiRequest(limited.Address(), plain, body).Stdout, refusedAt100);
        // A request that tries to lift it gets the same refusal.
        EXPECT_EQ(FastCgiRequest(limited.Address(), post({{"HELLO_MAX_REQUEST_BODY", "1000000000000"}}), body).Stdout,
                  refusedAt100);
        EXPECT_EQ(limited.Stop(), 0);
    }
    // The default limit cannot be lifted by a request either.
    const std::string big(2u << 20, 'x');
    Env lifting = testsupport::CgiEnv("POST", "/soap/IHello", {{"CONTENT_LENGTH", std::to_string(big.size())}});
    const std::string refused = RunCgi(lifting, big).Stdout;
    ASSERT_EQ(refused.rfind("Status: 413 ", 0), 0u) << refused;
    lifting.emplace_back("HELLO_MAX_REQUEST_BODY", "1000000000000");
    FastCgiInstance instance(HELLO_CGI_PATH, {}, false, 1);
    EXPECT_EQ(FastCgiRequest(instance.Address(), lifting, big).Stdout, refused);
    EXPECT_EQ(instance.Stop(), 0);
}

// A thousand connections, each with its parameters at their limit and a
// body one byte short of it, cannot take a worker past its memory budget,
// and a fresh client is still served.
TEST(FastCgiService, ConnectionsHeldAtTheLimitsStayWithinTheMemoryBudget) {
    if (!RaiseDescriptorLimit(1200)) GTEST_SKIP() << "the file limit is too low for a thousand connections";
    constexpr long kBudget = 16L << 20;
    FastCgiInstance instance(HELLO_CGI_PATH, {{"HELLO_FASTCGI_MAX_MEMORY", std::to_string(kBudget)}}, false, 1);
    const std::string helloAnswer = RunCgi(SayHelloEnv(), SayHelloBody()).Stdout;
    ASSERT_EQ(FastCgiRequest(instance.Address(), SayHelloEnv(), SayHelloBody()).Stdout, helloAnswer);
    const long before = instance.ResidentKilobytes();

    constexpr std::size_t kBody = (1u << 20) - 1;
    Env env = testsupport::CgiEnv("POST", "/soap/IHello", {{"CONTENT_LENGTH", std::to_string(kBody)}});
    env.emplace_back("HTTP_X_PADDING", std::string(65536 - 400, 'p'));
    std::string request =
        testsupport::FastCgiBeginBytes(1) + testsupport::FastCgiStreamBytes(4, 1, testsupport::FastCgiPairBytes(env));
    const std::string body(kBody - 1, 'x');
    for (std::size_t at = 0; at < body.size(); at += 65535)
        request += testsupport::FastCgiRecordBytes(5, 1, std::string_view(body).substr(at, 65535));
    struct Held {
        int Fd;
        std::size_t Sent;
    };
    std::vector<Held> held;
    const auto pushAll = [&] {
        for (Held& h : held) {
            while (h.Sent < request.size()) {
                ssize_t n = send(h.Fd, request.data() + h.Sent, request.size() - h.Sent, MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n <= 0) break;
                h.Sent += static_cast<std::size_t>(n);
            }
        }
    };
    for (int i = 0; i < 1000; ++i) {
        int fd = -1;
        for (int tries = 0; fd < 0 && tries < 2000; ++tries) {
            fd = ConnectNow(instance.Address());
            if (fd < 0) std::this_thread::sleep_for(1ms);
        }
        ASSERT_GE(fd, 0) << "connection " << i;
        held.push_back({fd, 0});
        if (i % 50 == 49) pushAll();
    }
    long peak = 0;
    for (int round = 0; round < 20; ++round) {
        pushAll();
        peak = std::max(peak, instance.ResidentKilobytes());
        std::this_thread::sleep_for(50ms);
    }
#ifndef __SANITIZE_ADDRESS__
    // (The sanitizer's allocator keeps freed memory aside, out of reach of
    // the bound.)
    EXPECT_LT(peak - before, kBudget / 1024 + 16 * 1024) << "kB over the resident size before";
#else
    (void)peak;
    (void)before;
#endif
    const auto started = std::chrono::steady_clock::now();
    CgiResult fresh = FastCgiRequest(instance.Address(), SayHelloEnv(), SayHelloBody(), 10.0);
    EXPECT_EQ(fresh.Stdout, helloAnswer);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    for (const Held& h : held) close(h.Fd);
    EXPECT_EQ(instance.Stop(), 0);
}

// Connections that send nothing, more than all the workers hold: each new
// one makes way by closing the oldest that has sent no request, so a fresh
// client is served at once instead of after the time limit.
TEST(FastCgiService, AnIdleFloodDoesNotShutTheService) {
    constexpr int kIdle = 17000;
    if (!RaiseDescriptorLimit(kIdle + 200)) GTEST_SKIP() << "the file limit is too low for the flood";
    FastCgiInstance instance(HELLO_CGI_PATH, {}, false, 2);
    std::vector<int> idle;
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (static_cast<int>(idle.size()) < kIdle && std::chrono::steady_clock::now() < until) {
        int fd = ConnectNow(instance.Address());
        if (fd >= 0)
            idle.push_back(fd);
        else
            std::this_thread::sleep_for(100us);
    }
    EXPECT_EQ(static_cast<int>(idle.size()), kIdle);
    const auto started = std::chrono::steady_clock::now();
    CgiResult r = FastCgiRequest(instance.Address(), Wsdl(), {}, 10.0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_EQ(r.Stdout, WsdlAnswer());
    for (int fd : idle) close(fd);
    EXPECT_EQ(instance.Stop(), 0);
}

// CPU time (user and system, in clock ticks) of a process so far.
long CpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; fields >> field && i <= 15; ++i)
        if (i == 14 || i == 15) ticks += std::stol(field);
    return ticks;
}

// Under a descriptor limit below what a worker would hold, the worker
// holds fewer connections and keeps descriptors for its own files: more
// connections wait in the queue without the worker spinning, and the
// requests of the connections it holds are answered in full.
TEST(FastCgiService, ALowDescriptorLimitNeitherSpinsNorFailsRequests) {
    if (!RaiseDescriptorLimit(1400)) GTEST_SKIP() << "the file limit is too low";
    testsupport::ProgramCopy copy;
    const std::string limited = copy.Dir() + "/limited.sh";
    copy.WriteFile("limited.sh", "#!/bin/sh\nulimit -n 1024\nexec \"" + copy.Program() + "\" \"$@\"\n");
    chmod(limited.c_str(), 0700);
    FastCgiInstance instance(limited, {}, false, 1);
    ASSERT_TRUE(WaitForWorkers(instance.Pid(), 1));
    const pid_t worker = Workers(instance.Pid()).at(0);
    const std::string wsdl = RunCgi(Wsdl(), {}, copy.Program()).Stdout;
    // Kept connections that were served before the flood.
    std::vector<std::unique_ptr<FastCgiConnection>> kept;
    for (int i = 0; i < 5; ++i) {
        kept.push_back(std::make_unique<FastCgiConnection>(instance.Address()));
        kept.back()->Send(testsupport::FastCgiRequestBytes(1, Wsdl(), {}, true));
        EXPECT_EQ(testsupport::StdoutOf(kept.back()->Read(1)), wsdl);
    }
    std::vector<int> idle;
    for (int i = 0; i < 1100; ++i) {
        int fd = ConnectNow(instance.Address());
        if (fd >= 0) idle.push_back(fd);
    }
    std::this_thread::sleep_for(300ms);
    const long ticks = CpuTicks(worker);
    std::this_thread::sleep_for(1s);
    EXPECT_LT(CpuTicks(worker) - ticks, sysconf(_SC_CLK_TCK) / 5) << "the worker spins";
    for (auto& connection : kept) {
        connection->Send(testsupport::FastCgiRequestBytes(1, Wsdl(), {}, true));
        EXPECT_EQ(testsupport::StdoutOf(connection->Read(1)), wsdl);
    }
    for (int fd : idle) close(fd);
    kept.clear();
    EXPECT_EQ(instance.Stop(), 0);
}

// A worker that ends at once, whatever its status (here an upgrade to a
// program that does not serve), is started again only after a pause.
TEST(FastCgiService, AWorkerThatEndsAtOnceIsBackedOffWhateverItsStatus) {
    testsupport::ProgramCopy copy;
    FastCgiInstance instance(copy.Program(), {}, false, 1);
    ASSERT_TRUE(WaitForWorkers(instance.Pid(), 1));
    const std::string starts = copy.Dir() + "/starts";
    const std::string next = copy.Dir() + "/next";
    {
        std::ofstream script(next);
        script << "#!/bin/sh\necho started >>" << starts << "\nexit 0\n";
    }
    chmod(next.c_str(), 0700);
    std::filesystem::rename(next, copy.Program());
    kill(Workers(instance.Pid()).at(0), SIGKILL);
    std::this_thread::sleep_for(3s);
    std::ifstream lines(starts);
    const auto count = std::count(std::istreambuf_iterator<char>(lines), std::istreambuf_iterator<char>(), '\n');
    EXPECT_GE(count, 1);
    EXPECT_LE(count, 5);
    EXPECT_EQ(instance.Stop(), 0);
}

// Signals without a meaning for the service leave it running.
TEST(FastCgiService, Sigusr1AndSigusr2AreIgnored) {
    FastCgiInstance instance(HELLO_CGI_PATH, {}, false, 1);
    ASSERT_TRUE(WaitForWorkers(instance.Pid(), 1));
    for (int signal : {SIGUSR1, SIGUSR2}) {
        kill(instance.Pid(), signal);
        for (pid_t worker : Workers(instance.Pid())) kill(worker, signal);
    }
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(FastCgiRequest(instance.Address(), Wsdl()).Stdout, WsdlAnswer());
    EXPECT_EQ(instance.Stop(), 0);
    EXPECT_EQ(instance.Stderr(), "");
}

// ------------------------------------------------------ starts and addresses

// The program started with `arguments`, its standard error to a file.
class Service {
public:
    // Goes through the shell because LISTEN_PID must hold the process's own number, known only
    // once it exists. `exec` keeps that number, so $$ is right for the program and m_pid receives
    // the signals meant for it. The path arrives as $0 and the arguments as "$@", which spares
    // them any further quoting.
    Service(const std::vector<std::string>& arguments, const Env& env = {}, int socketOnFd3 = -1) : m_dir(MakeDir()) {
        std::vector<std::string> args = {
            "/bin/sh", "-c", socketOnFd3 >= 0 ? "LISTEN_PID=$$ LISTEN_FDS=1 exec \"$0\" \"$@\"" : "exec \"$0\" \"$@\"",
            HELLO_CGI_PATH};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // Pointers are taken only once `args` is complete, because a later insertion could move
        // the strings and leave them dangling. The same order holds for `envStrings` and `envp`.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStrings;
        for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "PATH"})
            if (const char* value = std::getenv(name)) envStrings.push_back(std::string(name) + "=" + value);
        if (socketOnFd3 >= 0) envStrings.push_back("LISTEN_FDNAMES=hello");
        std::vector<char*> envp;
        for (auto& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, (m_dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The duplicate on descriptor 3 does not carry the close-on-exec flag, so a socket opened
        // with SOCK_CLOEXEC still reaches the program there.
        if (socketOnFd3 >= 0) posix_spawn_file_actions_adddup2(&actions, socketOnFd3, 3);
        posix_spawn(&m_pid, "/bin/sh", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Service() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        std::filesystem::remove_all(m_dir);
    }
    const std::string& Dir() const { return m_dir; }
    pid_t Pid() const { return m_pid; }
    int Stop() {
        kill(m_pid, SIGTERM);
        return Wait();
    }
    // Returns the exit status, -1 if a signal ended the process, or -2 if it is still running
    // after about 10 s. Once it is reaped, m_pid becomes -1 so that the destructor leaves it
    // alone: the number may be reused, and kill with -1 would signal every process it may reach.
    // After -2 the destructor still kills and reaps it.
    int Wait() {
        int status = 0;
        for (int i = 0; i < 1000; ++i) {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -2;
    }
    std::string Stderr() const {
        std::ifstream in(m_dir + "/stderr");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    static std::string MakeDir() {
        char pattern[] = "/tmp/hello-service-XXXXXX";
        return mkdtemp(pattern);
    }
    std::string m_dir;
    pid_t m_pid = -1;
};

// Binding to port 0 lets the kernel choose a port, which getsockname then reads back. The socket
// is closed so that the service can bind the same number.
int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&in), sizeof in);
    socklen_t size = sizeof in;
    getsockname(fd, reinterpret_cast<sockaddr*>(&in), &size);
    close(fd);
    return ntohs(in.sin_port);
}

// A start that is refused: exit status 1 and one line that names the
// program and the problem.
void ExpectRefused(const std::vector<std::string>& arguments, const std::string& word, const Env& env = {}) {
    testsupport::PipeBehaviour pipes;
    pipes.Arguments = arguments;
    CgiResult r = RunCgi(env, {}, pipes, HELLO_CGI_PATH, 10.0);
    EXPECT_FALSE(r.TimedOut) << arguments.back();
    EXPECT_EQ(r.ExitCode, 1) << arguments.back();
    EXPECT_EQ(r.Stderr.rfind("Hello.cgi: ", 0), 0u) << r.Stderr;
    EXPECT_EQ(std::count(r.Stderr.begin(), r.Stderr.end(), '\n'), 1) << r.Stderr;
    EXPECT_EQ(r.Stderr.back(), '\n') << r.Stderr;
    EXPECT_NE(r.Stderr.find(word), std::string::npos) << r.Stderr;
    EXPECT_EQ(r.Stdout, "") << arguments.back();
}

TEST(FastCgiService, OnlyAddressesWrittenOutInFullAreTaken) {
    for (const char* address :
         {"127.0.0.1:84884", "127.0.0.1:65536", "127.0.0.1:0", "127.0.0.1:", ":8080", "*:8080", "localhost:1", "[::1]",
          "[::1]:99999", "hello.sock", "1.2.3:80", "127.0.0.1:+80", "[nowhere]:80"})
        ExpectRefused({"--fastcgi", address}, address);
    ExpectRefused({"--fastcgi", "127.0.0.1:1", "--workers", "0"}, "0");
    ExpectRefused({"--fastcgi", "/tmp/x.sock", "--socket-mode", "0999"}, "0999");
    ExpectRefused({"--fastcgi", "/tmp/x.sock", "--socket-group", "no-such-group-here"}, "no-such-group-here");
    ExpectRefused({"--fastcgi", "127.0.0.1:1", "--socket-mode", "0600"}, "--socket-mode");
    ExpectRefused({"--workers", "2"}, "socket");
}

// Every setting and option is taken as written or refused at start: one
// line that names it, the value and what is allowed, and exit status 1 (a
// CGI run also answers with the server-error page).
TEST(FastCgiService, BadSettingsAndOptionsAreRefusedAtStart) {
    const std::string bytes = "un nombre d'octets, de 1 à 9223372036854775807";
    const std::string seconds = "un nombre de secondes, de 1 à 86400";
    struct Case {
        std::string Name, Value, Allowed;
    } settings[] = {
        {"HELLO_MAX_REQUEST_BODY", "2M", bytes},
        {"HELLO_MAX_REQUEST_BODY", "abc", bytes},
        {"HELLO_MAX_REQUEST_BODY", "-1", bytes},
        {"HELLO_MAX_REQUEST_BODY", "0", bytes},
        {"HELLO_MAX_REQUEST_BODY", " 100", bytes},
        {"HELLO_MAX_REQUEST_BODY", "+100", bytes},
        {"HELLO_MAX_REQUEST_BODY", "99999999999999999999", bytes},
        {"HELLO_FASTCGI_MAX_PARAMS", "0", "un nombre d'octets, de 1 à 1073741824"},
        {"HELLO_FASTCGI_TIMEOUT", "86401", seconds},
        {"HELLO_FASTCGI_TIMEOUT", "30s", seconds},
        {"HELLO_FASTCGI_FIRST_REQUEST_TIMEOUT", "0", seconds},
        {"HELLO_FASTCGI_STOP_TIMEOUT", "-5", seconds},
        {"HELLO_FASTCGI_MAX_REQUESTS", "-1", "un nombre de requêtes, de 0 (aucune limite) à 9223372036854775807"},
        {"HELLO_FASTCGI_MAX_MEMORY", "64M", "un nombre d'octets, de 1048576 à 1099511627776"},
        {"HELLO_FASTCGI_MAX_MEMORY", "1000", "un nombre d'octets, de 1048576 à 1099511627776"},
        {"HELLO_FASTCGI_STATUS_PATH", "status", "un nom de script commençant par « / », sans espace"},
        {"HELLO_FASTCGI_PING_PATH", "/a b", "un nom de script commençant par « / », sans espace"},
        {"HELLO_FASTCGI_ACCESS_LOG", "/tmp/a\tlog", "« - » (l'erreur standard) ou un chemin de fichier, sans espace"},
        {"HELLO_LOG_FAULTS", "yes", "0 (non) ou 1 (le code et le texte de chaque faute SOAP sur le journal d'erreurs)"},
    };
    char pattern[] = "/tmp/hello-settings-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    for (const Case& c : settings) {
        const std::string line =
            "Hello.cgi: " + c.Name + " : valeur « " + c.Value + " » non valide (" + c.Allowed + ")\n";
        // Persistent mode, before any socket is opened.
        testsupport::PipeBehaviour pipes;
        pipes.Arguments = {"--fastcgi", dir + "/never.sock"};
        CgiResult r = RunCgi({{c.Name, c.Value}}, {}, pipes, HELLO_CGI_PATH, 10.0);
        EXPECT_EQ(r.ExitCode, 1) << c.Name << "=" << c.Value;
        EXPECT_EQ(r.Stderr, line);
        EXPECT_EQ(r.Stdout, "");
        EXPECT_FALSE(std::filesystem::exists(dir + "/never.sock"));
        // A CGI run: the line, and the server-error page for the client.
        Env cgi = testsupport::CgiEnv("GET", "/");
        cgi.emplace_back(c.Name, c.Value);
        r = RunCgi(cgi, {}, testsupport::PipeBehaviour{}, HELLO_CGI_PATH, 10.0);
        EXPECT_EQ(r.ExitCode, 1) << c.Name << "=" << c.Value;
        EXPECT_EQ(r.Stderr, line);
        EXPECT_EQ(r.Stdout.rfind("Status: 500 " + testsupport::Cp1252(line.substr(11, line.size() - 12)) + "\r\n", 0),
                  0u)
            << r.Stdout;
        EXPECT_NE(r.Stdout.find("Exception : ESettingsError<br>"), std::string::npos) << r.Stdout;
    }
    // A worker must be able to hold a request at both limits.
    ExpectRefused({"--fastcgi", dir + "/never.sock"}, "HELLO_FASTCGI_MAX_MEMORY : valeur « 67108864 »",
                  {{"HELLO_MAX_REQUEST_BODY", "100000000"}});
    // An access log the service cannot open stops it at start, not each
    // worker in turn.
    ExpectRefused({"--fastcgi", dir + "/never.sock"},
                  "HELLO_FASTCGI_ACCESS_LOG : le fichier « " + dir + "/none/access.log » ne peut être ouvert",
                  {{"HELLO_FASTCGI_ACCESS_LOG", dir + "/none/access.log"}});
    // An empty variable is an unset one; a value within range is taken.
    testsupport::PipeBehaviour none;
    Env fine = testsupport::CgiEnv("GET", "/wsdl/IHello");
    fine.emplace_back("HELLO_FASTCGI_TIMEOUT", "");
    fine.emplace_back("HELLO_FASTCGI_MAX_REQUESTS", "0");
    fine.emplace_back("HELLO_MAX_REQUEST_BODY", "0100");
    EXPECT_EQ(RunCgi(fine, {}, none, HELLO_CGI_PATH, 10.0).Stdout, WsdlAnswer());

    // Options: each once, numbers in range, groups that exist.
    ExpectRefused({"--fastcgi", dir + "/a.sock", "--fastcgi", dir + "/b.sock"}, "--fastcgi : option donnée deux fois");
    ExpectRefused({"--fastcgi", dir + "/a.sock", "--workers", "2", "--workers", "3"}, "--workers");
    ExpectRefused({"--fastcgi", dir + "/a.sock", "--workers", "+2"}, "« +2 »");
    ExpectRefused({"--fastcgi", dir + "/a.sock", "--socket-group", "4294967295"}, "« 4294967295 »");
    ExpectRefused({"--fastcgi", dir + "/a.sock", "--socket-group", "99999999999"}, "« 99999999999 »");
    EXPECT_FALSE(std::filesystem::exists(dir + "/a.sock"));

    // systemd's hand-over: one socket, the only one served.
    for (const char* count : {"2", "abc"}) {
        testsupport::PipeBehaviour pipes;
        pipes.Arguments = {"-c", std::string("LISTEN_PID=$$ LISTEN_FDS=") + count + " exec \"$0\"", HELLO_CGI_PATH};
        CgiResult r = RunCgi({}, {}, pipes, "/bin/sh", 10.0);
        EXPECT_EQ(r.ExitCode, 1) << count;
        EXPECT_EQ(r.Stderr, std::string("Hello.cgi: LISTEN_FDS : valeur « ") + count +
                                " » non valide (1 : ce programme sert une seule socket d'écoute)\n");
    }
    std::filesystem::remove_all(dir);
}

TEST(FastCgiService, ListensOnIpv4AndIpv6LoopbackAddresses) {
    // A free port of each family, and the largest port; the last two may be
    // out of reach here (no IPv6 loopback, the port held by another program).
    const std::string ipv4 = "127.0.0.1:" + std::to_string(FreePort());
    for (std::string address : {ipv4, "[::1]:" + std::to_string(FreePort()), std::string("127.0.0.1:65535")}) {
        Service service({"--fastcgi", address, "--workers", "1"});
        CgiResult r = FastCgiRequest(address, Wsdl(), {}, 10.0);
        if (address != ipv4 && r.ExitCode != 0 && service.Stderr().find("Impossible") != std::string::npos) {
            std::cerr << "cannot listen on " << address << " here: " << service.Stderr();
            continue;
        }
        EXPECT_EQ(r.Stdout, WsdlAnswer()) << address;
        EXPECT_FALSE(std::filesystem::exists(service.Dir() + "/" + address));
        EXPECT_EQ(service.Stop(), 0);
    }
}

TEST(FastCgiService, TheSocketFileIsCheckedModedAndRemovedAtExit) {
    char pattern[] = "/tmp/hello-socket-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string path = dir + "/hello.sock";

    // Not a socket: refused, and left as it was.
    std::ofstream(path) << "precious";
    ExpectRefused({"--fastcgi", path}, path);
    std::ifstream kept(path);
    std::string content;
    kept >> content;
    EXPECT_EQ(content, "precious");
    std::filesystem::remove(path);

    // A stale socket (nobody listens): replaced.
    {
        // Bound but never listening, then closed: the file remains, and a connection to it is
        // refused. That is how a service that died without cleaning up leaves its path.
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un un{};
        un.sun_family = AF_UNIX;
        std::strcpy(un.sun_path, path.c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&un), sizeof un), 0);
        close(fd);
    }
    {
        // Under umask 000 the file is still 0660 unless asked otherwise.
        mode_t mask = umask(0);
        Service first({"--fastcgi", path, "--workers", "1"});
        umask(mask);
        EXPECT_EQ(FastCgiRequest(path, Wsdl()).Stdout, WsdlAnswer());
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0660u);

        // A live socket: refused, and the first instance serves on.
        ExpectRefused({"--fastcgi", path}, path);
        EXPECT_EQ(FastCgiRequest(path, Wsdl()).Stdout, WsdlAnswer());
        EXPECT_EQ(first.Stop(), 0);
        EXPECT_FALSE(std::filesystem::exists(path)) << "the socket file outlived the service";
        EXPECT_EQ(first.Stderr(), "");
    }
    {
        // The process's own effective group is one it may give to its files without privileges,
        // and passing it as a number also exercises the numeric form.
        const std::string group = std::to_string(getegid());
        Service chosen({"--fastcgi", path, "--workers", "1", "--socket-mode", "0600", "--socket-group", group});
        EXPECT_EQ(FastCgiRequest(path, Wsdl()).Stdout, WsdlAnswer());
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_gid, getegid());
        EXPECT_EQ(chosen.Stop(), 0);
    }
    std::filesystem::remove_all(dir);
}

// systemd's socket activation: the socket on descriptor 3, LISTEN_PID and
// LISTEN_FDS naming this process.
TEST(FastCgiService, TakesTheSocketFromSocketActivation) {
    char pattern[] = "/tmp/hello-activation-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string path = dir + "/activated.sock";
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un un{};
    un.sun_family = AF_UNIX;
    std::strcpy(un.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&un), sizeof un), 0);
    ASSERT_EQ(listen(fd, 128), 0);
    {
        // No address is given: the same arguments without a socket on descriptor 3 are refused in
        // OnlyAddressesWrittenOutInFullAreTaken. The test keeps `fd` open throughout, as systemd
        // would, so the listening socket outlives the service.
        Service service({"--workers", "2"}, {}, fd);
        EXPECT_EQ(FastCgiRequest(path, SayHelloEnv(), SayHelloBody()).Stdout,
                  RunCgi(SayHelloEnv(), SayHelloBody()).Stdout);
        EXPECT_TRUE(WaitForWorkers(service.Pid(), 2));
        EXPECT_EQ(service.Stop(), 0);
        // The socket is systemd's: it stays, and still takes connections.
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ(service.Stderr(), "");
    }
    close(fd);
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// With HELLO_LOG_FAULTS, a fault's code and text reach the error log (a CGI
// run's standard error, a FastCGI request's error stream) and the answer is
// the same; without it, nothing is written; an answer that is no fault
// writes nothing either way.
TEST(FastCgiService, FaultLinesReachTheErrorLogWhenAsked) {
    const std::string bad = "abcde";
    Env faulty = CgiEnv("POST", "/soap/IHello",
                        {{"CONTENT_TYPE", "text/xml"},
                         {"CONTENT_LENGTH", std::to_string(bad.size())},
                         {"HTTP_SOAPACTION", "\"urn:HelloIntf-IHello#SayHello\""}});
    const std::string line =
        "Hello.cgi: SOAP fault SOAP-ENV:Server: syntax error\\x0D\\x0ALigne: 1\\x0D\\x0Aabcde (POST "
        "/Hello.cgi/soap/IHello)\n";
    const CgiResult plain = RunCgi(faulty, bad);
    EXPECT_EQ(plain.Stderr, "");
    Env logged = faulty;
    logged.emplace_back("HELLO_LOG_FAULTS", "1");
    const CgiResult cgi = RunCgi(logged, bad);
    EXPECT_EQ(cgi.Stdout, plain.Stdout);
    EXPECT_EQ(cgi.Stderr, line);
    Env hello = SayHelloEnv();
    hello.emplace_back("HELLO_LOG_FAULTS", "1");
    EXPECT_EQ(RunCgi(hello, SayHelloBody()).Stderr, "");

    FastCgiInstance instance(HELLO_CGI_PATH, {{"HELLO_LOG_FAULTS", "1"}}, false, 1);
    const CgiResult persistent = FastCgiRequest(instance.Address(), faulty, bad);
    EXPECT_EQ(persistent.Stdout, plain.Stdout);
    EXPECT_EQ(persistent.Stderr, line);
    EXPECT_EQ(FastCgiRequest(instance.Address(), SayHelloEnv(), SayHelloBody()).Stderr, "");
    EXPECT_EQ(instance.Stop(), 0);
    EXPECT_EQ(instance.Stderr(), "");
}

}  // namespace

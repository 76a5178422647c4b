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

const std::string& WsdlAnswer() {
    static const std::string answer = RunCgi(Wsdl()).Stdout;
    return answer;
}

std::string SayHelloBody() {
    return "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<SOAP-ENV:Body><NS1:SayHello xmlns:NS1=\"urn:HelloIntf-IHello\"/></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

Env SayHelloEnv() {
    return CgiEnv("POST", "/soap/IHello",
                  {{"CONTENT_TYPE", "text/xml"},
                   {"CONTENT_LENGTH", std::to_string(SayHelloBody().size())},
                   {"HTTP_SOAPACTION", "\"urn:HelloIntf-IHello#SayHello\""}});
}

std::vector<pid_t> Workers(pid_t supervisor) {
    std::ifstream children("/proc/" + std::to_string(supervisor) + "/task/" + std::to_string(supervisor) + "/children");
    std::vector<pid_t> pids;
    for (pid_t child; children >> child;) pids.push_back(child);
    std::sort(pids.begin(), pids.end());
    return pids;
}

// Waits until the supervisor has `count` workers, none of them in `old`.
bool WaitForWorkers(pid_t supervisor, std::size_t count, const std::vector<pid_t>& old = {}) {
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
        if (stop) return;
        if (!connection.Send(std::string_view(&c, 1))) return;
        std::this_thread::sleep_for(pause);
    }
}

TEST(FastCgiService, ASlowClientAndAnIdleOneDoNotHoldBackAnother) {
    FastCgiInstance instance(HELLO_CGI_PATH, {}, false, 1);
    FastCgiConnection idle(instance.Address());
    std::atomic<bool> stop{false};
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
    EXPECT_EQ(instance.Stderr(), "");
}

TEST(FastCgiService, AKilledWorkerIsReplaced) {
    FastCgiInstance instance(HELLO_CGI_PATH, {}, false, 2);
    ASSERT_TRUE(WaitForWorkers(instance.Pid(), 2));
    const std::vector<pid_t> before = Workers(instance.Pid());
    kill(before[0], SIGKILL);
    EXPECT_TRUE(WaitForWorkers(instance.Pid(), 2, {before[0]}));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(FastCgiRequest(instance.Address(), Wsdl()).Stdout, WsdlAnswer());
    EXPECT_EQ(instance.Stop(), 0);
    EXPECT_NE(instance.Stderr().find("killed by signal 9"), std::string::npos) << instance.Stderr();
}

// ------------------------------------------------------ starts and addresses

// The program started with `arguments`, its standard error to a file.
class Service {
public:
    Service(const std::vector<std::string>& arguments, const Env& env = {}, int socketOnFd3 = -1) : m_dir(MakeDir()) {
        std::vector<std::string> args = {
            "/bin/sh", "-c", socketOnFd3 >= 0 ? "LISTEN_PID=$$ LISTEN_FDS=1 exec \"$0\" \"$@\"" : "exec \"$0\" \"$@\"",
            HELLO_CGI_PATH};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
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

// A start that is refused: exit status 1 and the program's failure report.
void ExpectRefused(const std::vector<std::string>& arguments, const std::string& word) {
    testsupport::PipeBehaviour pipes;
    pipes.Arguments = arguments;
    CgiResult r = RunCgi({}, {}, pipes, HELLO_CGI_PATH, 10.0);
    EXPECT_FALSE(r.TimedOut) << arguments.back();
    EXPECT_EQ(r.ExitCode, 1) << arguments.back();
    EXPECT_EQ(r.Stderr.rfind("Exception EFastCgiError dans le module Hello.cgi", 0), 0u) << r.Stderr;
    EXPECT_NE(r.Stderr.find(word), std::string::npos) << r.Stderr;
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

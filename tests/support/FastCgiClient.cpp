#include "FastCgiClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

namespace {

// Type numbers as the FastCGI protocol assigns them. The enum is unscoped so that its values
// compare directly with a header byte and pass to the functions that take the type as an int.
enum RecordType : unsigned char {
    kBeginRequest = 1,
    kEndRequest = 3,
    kParams = 4,
    kStdin = 5,
    kStdout = 6,
    kStderr = 7,
};
constexpr unsigned char kResponderRole = 1;
// The record header holds the content length in 16 bits, so longer content has to be split.
constexpr std::size_t kMaxRecordContent = 65535;

// Frames content for request id 1 without padding. The length goes high byte first: 300 bytes give
// 1 and 44. Content must not exceed kMaxRecordContent, which AppendStream ensures by splitting.
void AppendRecord(std::string& out, RecordType type, std::string_view content) {
    unsigned char header[8] = {1,
                               type,
                               0,
                               1,
                               static_cast<unsigned char>(content.size() >> 8),
                               static_cast<unsigned char>(content.size() & 0xFF),
                               0,
                               0};
    out.append(reinterpret_cast<const char*>(header), sizeof header);
    out.append(content);
}

// A stream's content in records, closed by an empty one.
void AppendStream(std::string& out, RecordType type, std::string_view content) {
    // 70000 bytes become records of 65535 and 4465, then the empty one. Empty content skips the
    // loop and still gets the closing record, without which the responder would keep waiting for
    // the stream's end.
    while (!content.empty()) {
        std::size_t n = std::min(content.size(), kMaxRecordContent);
        AppendRecord(out, type, content.substr(0, n));
        content.remove_prefix(n);
    }
    AppendRecord(out, type, {});
}

// Name and value lengths below 128 take one byte. Longer ones take four, high byte first, with the
// top bit set to tell the two forms apart: 127 is 7F, 300 is 80 00 01 2C.
void AppendLength(std::string& out, std::size_t n) {
    if (n < 128) {
        out += static_cast<char>(n);
    } else {
        out += static_cast<char>(((n >> 24) & 0x7F) | 0x80);
        out += static_cast<char>((n >> 16) & 0xFF);
        out += static_cast<char>((n >> 8) & 0xFF);
        out += static_cast<char>(n & 0xFF);
    }
}

std::string RequestHead(const Env& env) {
    std::string out;
    // Two bytes of role, then the flags, then five reserved bytes. Zero flags leave out the
    // keep-connection bit, so the responder is asked to close the connection after this one
    // request.
    const char begin[8] = {0, static_cast<char>(kResponderRole), 0, 0, 0, 0, 0, 0};
    AppendRecord(out, kBeginRequest, std::string_view(begin, sizeof begin));
    std::string params;
    for (const auto& [name, value] : env) {
        // Both lengths come before both strings; the reader needs them to find where the name ends
        // and the value begins, as there is no separator.
        AppendLength(params, name.size());
        AppendLength(params, value.size());
        params += name;
        params += value;
    }
    AppendStream(out, kParams, params);
    return out;
}

// Returns a connected descriptor, or -1 when the socket cannot be opened or connected, which
// ConnectWithRetry takes as "try again". An address that cannot be parsed throws instead, so it is
// not retried. A slash anywhere makes the address a Unix path, even if it also holds a colon; so
// does having no colon at all.
int Connect(const std::string& address) {
    int fd = -1;
    // The last colon is the one before the port; an IPv6 address has others inside the brackets.
    auto colon = address.rfind(':');
    if (address.find('/') == std::string::npos && !address.empty() && address[0] == '[' && colon != std::string::npos) {
        sockaddr_in6 in6{};
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(static_cast<uint16_t>(std::stoi(address.substr(colon + 1))));
        // Cuts out what lies between the brackets: in "[::1]:9000" the colon is at 5, so three
        // characters from position 1 give "::1".
        if (inet_pton(AF_INET6, address.substr(1, colon - 2).c_str(), &in6.sin6_addr) != 1)
            throw std::runtime_error("bad address " + address);
        fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&in6), sizeof in6) != 0) {
            close(fd);
            fd = -1;
        }
    } else if (address.find('/') == std::string::npos && colon != std::string::npos) {
        sockaddr_in in{};
        in.sin_family = AF_INET;
        in.sin_port = htons(static_cast<uint16_t>(std::stoi(address.substr(colon + 1))));
        if (inet_pton(AF_INET, address.substr(0, colon).c_str(), &in.sin_addr) != 1)
            throw std::runtime_error("bad address " + address);
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0) {
            close(fd);
            fd = -1;
        }
    } else {
        sockaddr_un un{};
        un.sun_family = AF_UNIX;
        // A path as long as sun_path is refused too, because the copy below includes the
        // terminating zero.
        if (address.size() >= sizeof un.sun_path) throw std::runtime_error("socket path too long: " + address);
        std::memcpy(un.sun_path, address.c_str(), address.size() + 1);
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&un), sizeof un) != 0) {
            close(fd);
            fd = -1;
        }
    }
    return fd;
}

void SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // send may take only part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL
        // turns a closed peer into an error return; otherwise SIGPIPE would by default end the
        // whole test process.
        ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error(std::string("FastCGI send failed: ") + std::strerror(errno));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Reads records until the end record, the connection's end or the deadline.
CgiResult ReadAnswer(int fd, double timeoutSeconds) {
    CgiResult result;
    // Bytes received but not yet consumed. One read may bring half a record or several, so records
    // are cut from here and not from the read buffer.
    std::string pending;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    char buffer[65536];
    for (;;) {
        while (pending.size() >= 8) {
            const auto* h = reinterpret_cast<const unsigned char*>(pending.data());
            std::size_t length = (static_cast<std::size_t>(h[4]) << 8) | h[5];
            // Header, content and padding together: length 5 with padding 3 makes 16 bytes. The
            // padding is skipped with the record but is not part of the content.
            std::size_t total = 8 + length + h[6];
            if (pending.size() < total) break;
            // A view into pending, so it has to be used before the erase below.
            std::string_view content(pending.data() + 8, length);
            if (h[1] == kStdout) result.Stdout.append(content);
            if (h[1] == kStderr) result.Stderr.append(content);
            // The first four content bytes are the application status, high byte first: 0 0 1 2 is
            // 258. The request id is not looked at, since these connections carry a single
            // request.
            if (h[1] == kEndRequest && length >= 4) {
                const auto* c = reinterpret_cast<const unsigned char*>(content.data());
                result.ExitCode =
                    static_cast<int>((static_cast<unsigned>(c[0]) << 24) | (c[1] << 16) | (c[2] << 8) | c[3]);
                return result;
            }
            pending.erase(0, total);
        }
        // Rounded down to whole milliseconds, so less than one millisecond left counts as timed
        // out. Output collected until then is still returned.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.TimedOut = true;
            return result;
        }
        pollfd p{fd, POLLIN, 0};
        // Both a poll that ran out and one interrupted by a signal go back to the deadline check,
        // which alone decides about giving up.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return result;  // ended without an end record: ExitCode stays -1
        pending.append(buffer, static_cast<std::size_t>(n));
    }
}

// Tries every 5 ms, which covers a responder that is still creating its socket. The deadline is
// checked after an attempt, so there is at least one even with zero seconds.
int ConnectWithRetry(const std::string& address, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int fd = Connect(address);
        if (fd >= 0) return fd;
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("cannot connect to FastCGI responder at " + address);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

// The timeout applies to connecting and then afresh to reading the answer, so a call can last
// longer than timeoutSeconds. Failure to connect throws; so does failure to send, except on the
// threaded path for large requests.
CgiResult FastCgiRequest(const std::string& address, const Env& env, const std::string& body, double timeoutSeconds,
                         bool abandon) {
    int fd = ConnectWithRetry(address, timeoutSeconds);
    std::string request = RequestHead(env);
    AppendStream(request, kStdin, body);
    CgiResult result;
    // Above 1 MiB, counting parameters and framing too, sending everything first could block both
    // sides: the responder waiting for its output to be read, this side for its input to be taken.
    // An abandoned request reads nothing and so stays on the simple path.
    if (request.size() > (1u << 20) && !abandon) {
        // A large body may be answered before it is all read (a responder
        // that gives up half-way): send it beside the reading.
        std::thread sender([&] {
            try {
                SendAll(fd, request);
            } catch (const std::exception&) {
                // The responder stopped reading; its answer says why.
            }
        });
        result = ReadAnswer(fd, timeoutSeconds);
        // Wakes the sender if it is still blocked in send; without this the join could wait
        // forever. The descriptor is closed only after the join, so that its number cannot be
        // reused while the thread still sends on it.
        shutdown(fd, SHUT_RDWR);
        sender.join();
        close(fd);
        return result;
    }
    try {
        SendAll(fd, request);
        // An abandoned request returns the default result: exit code -1, no output, not timed out.
        if (!abandon) result = ReadAnswer(fd, timeoutSeconds);
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
    return result;
}

// sentBytes is cut to the body's size. The first part goes out as a single record, so it has to
// fit in kMaxRecordContent.
FastCgiPendingRequest::FastCgiPendingRequest(const std::string& address, const Env& env, const std::string& body,
                                             std::size_t sentBytes)
    : m_fd(ConnectWithRetry(address, 10)), m_body(body), m_sent(std::min(sentBytes, body.size())) {
    std::string head = RequestHead(env);
    // With nothing to send the record is left out, because an empty one would end the input stream
    // and leave Finish nothing to continue.
    if (m_sent > 0) AppendRecord(head, kStdin, std::string_view(m_body).substr(0, m_sent));
    SendAll(m_fd, head);
}

FastCgiPendingRequest::~FastCgiPendingRequest() { close(m_fd); }

// Even if the whole body went out already, the closing empty record is still sent here, and the
// responder sees the end of its input only then. Meant to be called once per request, as the
// stream is closed afterwards.
CgiResult FastCgiPendingRequest::Finish(double timeoutSeconds) {
    std::string rest;
    AppendStream(rest, kStdin, std::string_view(m_body).substr(m_sent));
    SendAll(m_fd, rest);
    return ReadAnswer(m_fd, timeoutSeconds);
}

// ------------------------------------------------------------ raw records

std::string FastCgiRecordBytes(int type, int requestId, std::string_view content, int padding) {
    std::string out;
    const unsigned char header[8] = {1,
                                     static_cast<unsigned char>(type),
                                     static_cast<unsigned char>(requestId >> 8),
                                     static_cast<unsigned char>(requestId & 0xFF),
                                     static_cast<unsigned char>(content.size() >> 8),
                                     static_cast<unsigned char>(content.size() & 0xFF),
                                     static_cast<unsigned char>(padding),
                                     0};
    out.append(reinterpret_cast<const char*>(header), sizeof header);
    out.append(content);
    out.append(static_cast<std::size_t>(padding), '\0');
    return out;
}

// The role takes two bytes, high byte first; the third is the flags byte, whose lowest bit asks
// the responder to leave the connection open for further requests.
std::string FastCgiBeginBytes(int requestId, int role, bool keepConnection) {
    const char body[8] = {static_cast<char>(role >> 8),
                          static_cast<char>(role & 0xFF),
                          static_cast<char>(keepConnection ? 1 : 0),
                          0,
                          0,
                          0,
                          0,
                          0};
    return FastCgiRecordBytes(kBeginRequest, requestId, std::string_view(body, sizeof body));
}

std::string FastCgiPairBytes(const Env& env) {
    std::string params;
    for (const auto& [name, value] : env) {
        AppendLength(params, name.size());
        AppendLength(params, value.size());
        params += name;
        params += value;
    }
    return params;
}

// Splits like AppendStream, but with any type and request id, so streams of several requests can
// be put on one connection.
std::string FastCgiStreamBytes(int type, int requestId, std::string_view content) {
    std::string out;
    while (!content.empty()) {
        std::size_t n = std::min(content.size(), kMaxRecordContent);
        out += FastCgiRecordBytes(type, requestId, content.substr(0, n));
        content.remove_prefix(n);
    }
    return out + FastCgiRecordBytes(type, requestId, {});
}

std::string FastCgiRequestBytes(int requestId, const Env& env, const std::string& body, bool keepConnection) {
    return FastCgiBeginBytes(requestId, 1, keepConnection) +
           FastCgiStreamBytes(kParams, requestId, FastCgiPairBytes(env)) + FastCgiStreamBytes(kStdin, requestId, body);
}

FastCgiConnection::FastCgiConnection(const std::string& address) : m_fd(ConnectWithRetry(address, 10)) {}

FastCgiConnection::~FastCgiConnection() { close(m_fd); }

// Part of the bytes may have gone out before a false.
bool FastCgiConnection::Send(std::string_view bytes) {
    try {
        SendAll(m_fd, bytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Returns whatever was collected when the wait ends early, so the caller has to count the end
// records itself. Records of all requests come back in order of arrival, whatever their id.
std::vector<FastCgiRecord> FastCgiConnection::Read(int endRequests, double timeoutSeconds) {
    std::vector<FastCgiRecord> records;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    char buffer[65536];
    int ends = 0;
    for (;;) {
        // m_pending outlives the call: bytes after the last awaited end record are kept for the
        // next Read. Since buffered records are taken before the clock is checked, they are
        // returned even with a zero timeout.
        while (m_pending.size() >= 8) {
            const auto* h = reinterpret_cast<const unsigned char*>(m_pending.data());
            std::size_t length = (static_cast<std::size_t>(h[4]) << 8) | h[5];
            std::size_t total = 8 + length + h[6];
            if (m_pending.size() < total) break;
            // The content is copied out before the erase, which would leave h and the bytes it
            // points to invalid.
            records.push_back({h[1], (h[2] << 8) | h[3], m_pending.substr(8, length)});
            m_pending.erase(0, total);
            if (records.back().Type == kEndRequest && ++ends >= endRequests) return records;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return records;
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        ssize_t n = read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return records;
        m_pending.append(buffer, static_cast<std::size_t>(n));
    }
}

// Reads and drops what still arrives, since the end of the connection shows only after those
// bytes. They do not reach m_pending, so records wanted by a test must be read before this call.
bool FastCgiConnection::ClosedWithin(double timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    char buffer[65536];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        ssize_t n = read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A read error such as a reset connection counts as closed, like a plain end.
        if (n <= 0) return true;
    }
}

std::string StdoutOf(const std::vector<FastCgiRecord>& records, int requestId) {
    std::string out;
    for (const FastCgiRecord& record : records)
        if (record.Type == kStdout && record.RequestId == requestId) out += record.Content;
    return out;
}

// ---------------------------------------------------------------- instance

FastCgiInstance::FastCgiInstance(const std::string& program, const Env& env, bool onStandardInput, int workers) {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array. The directory
    // holds the socket and the stderr file.
    char pattern[] = "/tmp/hello-fcgi-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    m_dir = pattern;
    m_address = m_dir + "/responder.sock";

    std::vector<std::string> envStrings;
    for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
    // The sanitizers' settings reach the instance as they reach the tests.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) envStrings.push_back(std::string(name) + "=" + value);
    // Pointers are taken only once envStrings is complete; a later push_back could move the
    // strings and leave them dangling. Nothing else of the test's own environment is passed on.
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);

    // Named strings, because argv points into them and they must live until posix_spawn has
    // returned.
    std::string arg0 = program, flag = "--fastcgi", address = m_address, workersFlag = "--workers",
                workerCount = std::to_string(workers);
    std::vector<char*> argv = {arg0.data()};
    if (!onStandardInput) {
        argv.push_back(flag.data());
        argv.push_back(address.data());
        // Two, whatever the machine: enough to show that they share the
        // socket, few enough for tests that run side by side.
        argv.push_back(workersFlag.data());
        argv.push_back(workerCount.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string errPath = m_dir + "/stderr";
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    int listener = -1;
    // Here the test creates the listening socket and hands it over as descriptor 0; no arguments
    // are passed, so `workers` has no effect in this mode.
    if (onStandardInput) {
        listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un un{};
        un.sun_family = AF_UNIX;
        std::memcpy(un.sun_path, m_address.c_str(), m_address.size() + 1);
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&un), sizeof un) != 0 ||
            listen(listener, 128) != 0)
            throw std::runtime_error("cannot listen on " + m_address);
        // The duplicate on descriptor 0 does not inherit close-on-exec, so it survives the exec
        // while the original is closed by it.
        posix_spawn_file_actions_adddup2(&actions, listener, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its copy so that the socket ends with the instance; otherwise
    // connections would still be queued after the program had died.
    if (listener >= 0) close(listener);
    if (rc != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    // Ready once it accepts a connection.
    close(ConnectWithRetry(m_address, 20));
}

FastCgiInstance::~FastCgiInstance() {
    if (m_pid > 0) {
        // Not stopped, or not in time: its workers first, since a worker
        // told by the supervisor's end to stop may wait on a client for long.
        const std::string self = std::to_string(m_pid);
        std::ifstream children("/proc/" + self + "/task/" + self + "/children");
        for (pid_t child; children >> child;) kill(child, SIGKILL);
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

// Polls every 5 ms, as waitpid has no timeout of its own. On timeout m_pid is kept, so a later
// Wait or the destructor can still deal with the process; once it has ended, further calls return
// the stored status.
int FastCgiInstance::Wait(double timeoutSeconds) {
    if (m_pid <= 0) return m_status;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) break;
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_pid = -1;
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m_status;
}

int FastCgiInstance::Stop(double timeoutSeconds) {
    if (m_pid > 0) kill(m_pid, SIGTERM);
    return Wait(timeoutSeconds);
}

long FastCgiInstance::ResidentKilobytes() const {
    // The supervisor's and its workers': the workers serve.
    auto resident = [](const std::string& pid) -> long {
        std::ifstream status("/proc/" + pid + "/status");
        std::string line;
        // The value follows the six characters of "VmRSS:"; strtol skips the blanks and stops at
        // the unit. A process that has gone has no status file and counts as 0.
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
        return 0;
    };
    const std::string self = std::to_string(m_pid);
    long total = resident(self);
    // The kernel lists the direct children of the main thread here, separated by blanks. If the
    // file cannot be read, the total is the process's own memory alone.
    std::ifstream children("/proc/" + self + "/task/" + self + "/children");
    for (std::string child; children >> child;) total += resident(child);
    return total;
}

// Reads the file anew at each call, so it works while the instance runs and after it has stopped,
// until the destructor removes the directory.
std::string FastCgiInstance::Stderr() const {
    std::ifstream in(m_dir + "/stderr", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool ThroughFastCgi() {
    const char* address = std::getenv("HELLO_TEST_FASTCGI");
    // A variable that is set but empty counts as not set.
    return address && *address;
}

}  // namespace testsupport

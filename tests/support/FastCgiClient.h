// A test-only FastCGI client: sends one request as a web server would (the
// environment as parameters, the body on the input stream) to a running
// responder and collects what it writes. Plus a helper that runs Hello.cgi
// as a FastCGI responder for the length of a test.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "CgiProcess.h"

namespace testsupport {

// Connects to `address` (a Unix socket path, IPV4:PORT or [IPV6]:PORT) and sends
// one responder request. ExitCode is the application status of the end
// record; TimedOut when no end record arrived in time. With `abandon` the
// connection is closed as soon as the request is sent (a client gone away).
CgiResult FastCgiRequest(const std::string& address, const Env& env, const std::string& body = {},
                         double timeoutSeconds = 20.0, bool abandon = false);

// Sends the request's parameters and the first `sentBytes` of the body, then
// waits; Finish() sends the rest and collects the answer.
class FastCgiPendingRequest {
public:
    FastCgiPendingRequest(const std::string& address, const Env& env, const std::string& body, std::size_t sentBytes);
    ~FastCgiPendingRequest();
    FastCgiPendingRequest(const FastCgiPendingRequest&) = delete;
    FastCgiPendingRequest& operator=(const FastCgiPendingRequest&) = delete;
    CgiResult Finish(double timeoutSeconds = 20.0);

private:
    int m_fd;
    std::string m_body;
    std::size_t m_sent;
};

// The protocol byte by byte, for tests of what a responder does with
// records of every sort, sound or not.
struct FastCgiRecord {
    int Type = 0;
    int RequestId = 0;
    std::string Content;
};
std::string FastCgiRecordBytes(int type, int requestId, std::string_view content, int padding = 0);
std::string FastCgiBeginBytes(int requestId, int role = 1, bool keepConnection = false);
// The name-value pairs of `env`, encoded (without records around them).
std::string FastCgiPairBytes(const Env& env);
// A whole stream: its content in records, then the empty one.
std::string FastCgiStreamBytes(int type, int requestId, std::string_view content);
// A whole responder request: begin, parameters, input.
std::string FastCgiRequestBytes(int requestId, const Env& env, const std::string& body, bool keepConnection = false);

class FastCgiConnection {
public:
    explicit FastCgiConnection(const std::string& address);
    ~FastCgiConnection();
    FastCgiConnection(const FastCgiConnection&) = delete;
    FastCgiConnection& operator=(const FastCgiConnection&) = delete;

    // Sends; false when the responder no longer takes bytes.
    bool Send(std::string_view bytes);
    // Records until `endRequests` END_REQUEST records arrived, the responder
    // closed the connection or the time is up.
    std::vector<FastCgiRecord> Read(int endRequests, double timeoutSeconds = 10.0);
    // Whether the responder closed the connection within the time.
    bool ClosedWithin(double timeoutSeconds);
    int Descriptor() const { return m_fd; }

private:
    int m_fd;
    std::string m_pending;
};

// The standard output of request `requestId` among `records`.
std::string StdoutOf(const std::vector<FastCgiRecord>& records, int requestId = 1);

// Hello.cgi (or a copy) serving FastCGI on a Unix socket of its own in a
// temporary directory, started with `--fastcgi` or, with
// `onStandardInput`, with the listening socket as standard input.
class FastCgiInstance {
public:
    explicit FastCgiInstance(const std::string& program = HELLO_CGI_PATH, const Env& env = {},
                             bool onStandardInput = false, int workers = 2);
    ~FastCgiInstance();
    FastCgiInstance(const FastCgiInstance&) = delete;
    FastCgiInstance& operator=(const FastCgiInstance&) = delete;

    const std::string& Address() const { return m_address; }
    pid_t Pid() const { return m_pid; }
    // Sends SIGTERM and waits; the exit code, or -1 when killed by a signal
    // or still running after `timeoutSeconds`.
    int Stop(double timeoutSeconds = 10.0);
    // Waits for the process to end by itself; as Stop().
    int Wait(double timeoutSeconds = 10.0);
    // Resident memory in kB of the instance and its workers, from /proc.
    long ResidentKilobytes() const;
    // What the instance wrote on standard error so far.
    std::string Stderr() const;

private:
    std::string m_dir;
    std::string m_address;
    pid_t m_pid = -1;
    int m_status = -1;
};

}  // namespace testsupport

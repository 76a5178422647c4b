// A test-only FastCGI client: sends one request as a web server would (the
// environment as parameters, the body on the input stream) to a running
// responder and collects what it writes. Plus a helper that runs Hello.cgi
// as a FastCGI responder for the length of a test.
#pragma once

#include <sys/types.h>

#include <string>

#include "CgiProcess.h"

namespace testsupport {

// Connects to `address` (a Unix socket path, or 127.0.0.1:PORT) and sends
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

// Hello.cgi (or a copy) serving FastCGI on a Unix socket of its own in a
// temporary directory, started with `--fastcgi` or, with
// `onStandardInput`, with the listening socket as standard input.
class FastCgiInstance {
public:
    explicit FastCgiInstance(const std::string& program = HELLO_CGI_PATH, const Env& env = {},
                             bool onStandardInput = false);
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
    // Resident memory in kB, from /proc.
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

// Persistent mode: the same request cycle, fed by FastCGI requests in a loop
// instead of by the process's own environment and standard handles. The
// FastCGI library is seen here only.
#pragma once

#include <memory>
#include <string>

#include "web/CGIApp.h"

class FastCgiHost {
public:
    // The host for this start, or nullptr for a plain CGI run. FastCGI when
    // standard input is a listening socket (how web servers and spawners
    // start a responder), or with "--fastcgi ADDRESS" (a Unix socket path or
    // a numeric IPv4 ADDRESS:PORT) when no web server started the program as CGI: a CGI run
    // can receive words of the query string as arguments, and those must
    // never pick a socket to bind. Costs a CGI run one system call.
    static std::unique_ptr<FastCgiHost> ForThisStart(int argc, char** argv, char** environment);

    ~FastCgiHost();
    FastCgiHost(const FastCgiHost&) = delete;
    FastCgiHost& operator=(const FastCgiHost&) = delete;

    // The handles of the request being served, for the application's cycle.
    web::TCGIApplication::Handles OpenRequestHandles();

    // Accepts and answers requests until SIGTERM or SIGUSR1 (the request in
    // progress is finished first), until HELLO_FASTCGI_MAX_REQUESTS requests when that
    // setting is a positive number, or until a request ran out of memory.
    // Returns the process's exit code.
    int Serve(web::TCGIApplication& application);

private:
    explicit FastCgiHost(int listenSocket);

    struct Request;
    int m_listenSocket;
    std::unique_ptr<Request> m_request;
};

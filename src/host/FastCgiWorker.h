// One worker of persistent mode: it serves every connection it accepts on
// the listening socket from one event loop, each connection's FastCGI
// records through its own protocol state machine. A request runs the
// application's cycle once its parameters and the body it will read have
// arrived, so no connection, however slow or idle, keeps the worker from
// the others.
#pragma once

#include <memory>
#include <string_view>

#include "web/CGIApp.h"

class FastCgiWorker {
public:
    // Serves `listenSocket`; the limits come from the environment
    // (HELLO_FASTCGI_MAX_REQUESTS, HELLO_FASTCGI_MAX_PARAMS, HELLO_FASTCGI_TIMEOUT).
    // `programName` is the name its messages give.
    FastCgiWorker(int listenSocket, std::string_view programName);
    ~FastCgiWorker();
    FastCgiWorker(const FastCgiWorker&) = delete;
    FastCgiWorker& operator=(const FastCgiWorker&) = delete;

    // SIGTERM and SIGINT stop the worker gracefully; SIGHUP is the
    // supervisor's, not a worker's.
    static void InstallSignalHandlers();

    // What the request being served hands the application's cycle.
    web::TCGIApplication::RequestChannels CurrentRequest();

    // Serves until SIGTERM or SIGINT (then what is in progress, and what is
    // queued, is finished first), until HELLO_FASTCGI_MAX_REQUESTS requests,
    // or until a request ran out of memory. Returns the exit code.
    int Serve(web::TCGIApplication& application);

private:
    class Loop;
    std::unique_ptr<Loop> m_loop;
};

// One worker of persistent mode: it serves every connection it accepts on
// the listening socket from one event loop, each connection's FastCGI
// records through its own protocol state machine. A request runs the
// application's cycle once its parameters and the body it will read have
// arrived, so no connection, however slow or idle, keeps the worker from
// the others.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string_view>

#include "host/ServiceSettings.h"
#include "web/CGIApp.h"

class FastCgiWorker {
public:
    // Serves `listenSocket` within the operator's `settings`, read at start.
    // `programName` is the name its messages give; `supervisor`, when not 0,
    // is the parent to ask for a replacement when the worker stops by itself.
    // `statusTable` is the descriptor of the supervisor's status table
    // (ServiceStatus.h), or -1 for a worker that counts for itself alone.
    // Throws ESettingsError when the access log cannot be opened.
    FastCgiWorker(int listenSocket, std::string_view programName, const ServiceSettings& settings, pid_t supervisor,
                  int statusTable);
    ~FastCgiWorker();
    FastCgiWorker(const FastCgiWorker&) = delete;
    FastCgiWorker& operator=(const FastCgiWorker&) = delete;

    // SIGTERM and SIGINT stop the worker gracefully; SIGHUP is the
    // supervisor's, not a worker's.
    static void InstallSignalHandlers();

    // What the request being served hands the application's cycle.
    web::TCGIApplication::RequestChannels CurrentRequest();

    // Serves until SIGTERM or SIGINT, until HELLO_FASTCGI_MAX_REQUESTS
    // requests (then exit status kRecycledExitStatus), or until a request
    // ran out of memory (status 1). A worker that stops takes what is
    // queued on the socket and stops accepting, but serves every request
    // that comes on a connection it holds: it ends when the last one is
    // closed, by the web server, at the idle limit, or at the stop limit
    // (HELLO_FASTCGI_STOP_TIMEOUT). Returns the exit code.
    int Serve(web::TCGIApplication& application);

    // The exit status of a worker that ends because it answered its
    // HELLO_FASTCGI_MAX_REQUESTS: the supervisor replaces it at once, where
    // any other early end is backed off.
    static constexpr int kRecycledExitStatus = 75;

private:
    class Loop;
    std::unique_ptr<Loop> m_loop;
};

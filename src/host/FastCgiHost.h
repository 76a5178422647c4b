// Persistent mode: the same request cycle, fed by FastCGI requests instead
// of by the process's own environment and standard handles. A start in this
// mode is either the supervisor, which holds the listening socket and keeps
// the workers running (WorkerSupervisor.h), or one worker (FastCgiWorker.h).
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/FastCgiWorker.h"
#include "host/ListeningSocket.h"
#include "host/ServiceSettings.h"
#include "web/CGIApp.h"

class FastCgiHost {
public:
    // The host for this start, or nullptr for a plain CGI run. Persistent
    // mode when standard input is a listening socket (how web servers and
    // spawners start a responder), when systemd hands over a socket
    // (LISTEN_FDS and LISTEN_PID), or with "--fastcgi ADDRESS" when no web
    // server started the program as CGI: a CGI run can receive words of the
    // query string as arguments, and those must never pick a socket to bind.
    // Throws EFastCgiError for bad options (each given at most once, every
    // value checked in full) or an address it cannot bind, and for a
    // systemd hand-over of other than one socket. `programName` is the name
    // its messages give.
    static std::unique_ptr<FastCgiHost> ForThisStart(std::string_view programName, int argc, char** argv,
                                                     char** environment);

    ~FastCgiHost();
    // The operator's settings, read at start: before Supervise() or Serve().
    void UseSettings(const ServiceSettings& settings);
    FastCgiHost(const FastCgiHost&) = delete;
    FastCgiHost& operator=(const FastCgiHost&) = delete;

    // The supervisor needs no application: it only starts workers.
    bool Supervises() const noexcept { return m_supervises; }
    // The supervisor's loop; returns the exit code.
    int Supervise();

    // What the request being served hands the application's cycle.
    web::TCGIApplication::RequestChannels CurrentRequest();

    // A worker's loop (FastCgiWorker::Serve); returns the exit code.
    int Serve(web::TCGIApplication& application);

private:
    FastCgiHost() = default;

    bool m_supervises = false;
    int m_listenSocket = -1;
    unsigned m_workers = 1;
    std::string m_name;
    ServiceSettings m_settings;
    // The supervisor of a worker, told when the worker stops by itself.
    pid_t m_supervisor = 0;
    // A worker's descriptor of the supervisor's status table; -1 for none.
    int m_statusTable = -1;
    std::string m_program;
    std::optional<ListeningSocket> m_ownSocket;
    std::unique_ptr<FastCgiWorker> m_worker;
};

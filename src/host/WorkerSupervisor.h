// The parent of persistent mode: it holds the listening socket for as long
// as the service runs and keeps a number of worker processes accepting on
// it, so that a worker that ends (recycled, out of memory, killed) never
// takes the socket, or the connections queued on it, with it.
#pragma once

#include <string>

class ListeningSocket;

struct SupervisorSettings {
    // The listening socket the workers inherit (as their standard input).
    int ListenDescriptor = -1;
    unsigned Workers = 1;
    // The name the supervisor's messages give ("Hello.cgi").
    std::string Name;
    // The program each worker runs: the path it was started from, so that
    // a replacement after SIGHUP runs an upgraded binary.
    std::string Program;
};

// Serves until SIGTERM or SIGINT: then the workers stop accepting, finish
// what they have and end, and the return value is 0. SIGHUP starts a new
// set of workers and lets the old ones finish. `socketFile`, when the
// program bound the socket itself, is removed as soon as the service stops.
int SuperviseWorkers(const SupervisorSettings& settings, ListeningSocket* socketFile);

// Set in the environment of every worker the supervisor starts.
inline constexpr const char* kWorkerVariable = "HELLO_FASTCGI_WORKER";
// The supervisor's process id, beside it. A worker that stops by itself
// (recycled, out of memory) while it still serves the connections it holds
// sends it SIGUSR2, so that its replacement accepts at once instead of when
// the last of those connections is closed.
inline constexpr const char* kSupervisorVariable = "HELLO_FASTCGI_SUPERVISOR";
// The descriptor of the status table (ServiceStatus.h) a worker inherits.
inline constexpr const char* kStatusTableVariable = "HELLO_FASTCGI_STATUS_TABLE";

#include "FastCgiHost.h"

#include <fcgiapp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "base/Diagnostics.h"
#include "base/Exception.h"
#include "base/Text.h"

namespace {

BASE_DECLARE_EXCEPTION(EFastCgiError, base::Exception);

// Standard input of a responder started by a web server or a spawner.
constexpr int kListenSocketDescriptor = 0;
constexpr int kListenBacklog = 128;
constexpr int kMaxFailedAccepts = 1000;

volatile sig_atomic_t g_stopRequested = 0;
volatile sig_atomic_t g_outOfMemory = 0;

void OnTerminate(int) {
    g_stopRequested = 1;
    FCGX_ShutdownPending();
}

// An allocation that fails marks the process as spent; the request still
// gets its answer from whichever layer catches the failure.
void OnAllocationFailure() {
    g_outOfMemory = 1;
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
}

// A file, pipe or terminal makes getsockopt fail, and a connected socket reports 0, so both count
// as not listening.
bool IsListeningSocket(int fd) {
    int listening = 0;
    socklen_t size = sizeof listening;
    return getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening;
}

bool StartedAsCgi(char** environment) {
    for (char** entry = environment; entry && *entry; ++entry)
        if (std::strncmp(*entry, "GATEWAY_INTERFACE=", 18) == 0) return true;
    return false;
}

// A positive count from the setting, else 0 (no recycling).
long MaxRequests() {
    const char* text = std::getenv("HELLO_FASTCGI_MAX_REQUESTS");
    if (!text || !*text) return 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    return *end == '\0' && value > 0 ? value : 0;
}

// SIGTERM (and SIGUSR1) wait while a request runs and are let in between
// requests only: the library's reads and writes are not restarted after a
// signal.
void SetTerminateBlocked(bool blocked) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGUSR1);
    sigprocmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

// Ours before the library starts: it installs a handler of its own for
// SIGUSR1 (its convention for a graceful stop) when that still has the
// default one, and a signal caught there would make every later accept fail
// without telling us why. Both signals mean the same here.
void InstallTerminateHandler() {
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a waiting accept must give up
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGUSR1, &action, nullptr);
}

}  // namespace

struct FastCgiHost::Request {
    FCGX_Request Current{};
    bool Accepted = false;
};

std::unique_ptr<FastCgiHost> FastCgiHost::ForThisStart(int argc, char** argv, char** environment) {
    if (IsListeningSocket(kListenSocketDescriptor)) {
        InstallTerminateHandler();
        return std::unique_ptr<FastCgiHost>(new FastCgiHost(kListenSocketDescriptor));
    }
    if (argc < 2 || std::string_view(argv[1]) != "--fastcgi" || StartedAsCgi(environment)) return nullptr;
    if (argc != 3 || !*argv[2]) throw EFastCgiError("usage: Hello.cgi [--fastcgi SOCKET-PATH|HOST:PORT]");
    InstallTerminateHandler();
    if (FCGX_Init() != 0) throw EFastCgiError("FastCGI library start-up failed");
    int socket = FCGX_OpenSocket(argv[2], kListenBacklog);
    if (socket < 0) throw EFastCgiError(std::string("cannot listen on ") + argv[2] + ": " + std::strerror(errno));
    return std::unique_ptr<FastCgiHost>(new FastCgiHost(socket));
}

FastCgiHost::FastCgiHost(int listenSocket) : m_listenSocket(listenSocket), m_request(std::make_unique<Request>()) {}

FastCgiHost::~FastCgiHost() {
    if (m_request->Accepted) FCGX_Finish_r(&m_request->Current);
    FCGX_Free(&m_request->Current, 1);
}

web::TCGIApplication::Handles FastCgiHost::OpenRequestHandles() {
    FCGX_Request& request = m_request->Current;
    web::TCGIApplication::Handles handles;
    for (char** entry = request.envp; entry && *entry; ++entry) {
        const char* eq = std::strchr(*entry, '=');
        if (!eq) continue;
        handles.Environment.emplace_back(std::string(*entry, static_cast<std::size_t>(eq - *entry)), std::string(eq + 1));
    }
    FCGX_Stream* in = request.in;
    FCGX_Stream* out = request.out;
    handles.Read = [in](char* buffer, std::size_t count) -> long {
        int want = count > 65536 ? 65536 : static_cast<int>(count);
        return FCGX_GetStr(buffer, want, in);
    };
    handles.Write = [out](std::string_view bytes) {
        while (!bytes.empty()) {
            int chunk = bytes.size() > 65536 ? 65536 : static_cast<int>(bytes.size());
            if (FCGX_PutStr(bytes.data(), chunk, out) != chunk)
                throw EFastCgiError(base::Utf8ToCp1252("Erreur d'écriture sur la sortie standard"));
            bytes.remove_prefix(static_cast<std::size_t>(chunk));
        }
    };
    return handles;
}

int FastCgiHost::Serve(web::TCGIApplication& application) {
    if (FCGX_Init() != 0) throw EFastCgiError("FastCGI library start-up failed");
    FCGX_Request& request = m_request->Current;
    if (FCGX_InitRequest(&request, m_listenSocket, FCGI_FAIL_ACCEPT_ON_INTR) != 0)
        throw EFastCgiError("FastCGI request set-up failed");

    const long maxRequests = MaxRequests();
    long served = 0;
    int failedAccepts = 0;
    while (!g_stopRequested) {
        if (FCGX_Accept_r(&request) < 0) {
            if (g_stopRequested) break;
            // A connection that failed before its request arrived costs
            // nothing; a socket that keeps failing is beyond repair.
            if (++failedAccepts >= kMaxFailedAccepts) throw EFastCgiError("the listening socket keeps failing");
            continue;
        }
        failedAccepts = 0;
        m_request->Accepted = true;
        SetTerminateBlocked(true);
        std::set_new_handler(OnAllocationFailure);
        // The request's own error stream is what the web server logs for it.
        FCGX_Stream* err = request.err;
        base::TDiagnosticWriter processWriter = base::SetDiagnosticWriter([err](std::string_view line) {
            FCGX_PutStr(line.data(), static_cast<int>(line.size()), err);
            FCGX_PutChar('\n', err);
        });
        try {
            application.Run();
        } catch (const std::exception&) {
            // Only writing the answer fails past the cycle: the client went
            // away, and the request is lost with it.
        }
        base::SetDiagnosticWriter(std::move(processWriter));
        std::set_new_handler(nullptr);
        FCGX_Finish_r(&request);
        m_request->Accepted = false;
        SetTerminateBlocked(false);
        if (g_outOfMemory) {
            // Answered; the server starts a fresh process in this one's place.
            static constexpr std::string_view kReport = "Hello.cgi: out of memory, ending this FastCGI process\n";
            (void)!write(2, kReport.data(), kReport.size());
            return 1;
        }
        if (maxRequests > 0 && ++served >= maxRequests) break;
    }
    return 0;
}

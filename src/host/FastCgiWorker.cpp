#include "host/FastCgiWorker.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/Diagnostics.h"
#include "base/Text.h"
#include "fastcgi/ResponderConnection.h"
#include "host/FastCgiRequestLimits.h"
#include "host/ListeningSocket.h"

namespace {

using Clock = std::chrono::steady_clock;

// Connections one worker holds at once; more wait in the queue for another.
constexpr unsigned kMaxConnections = 1024;
constexpr std::size_t kReadChunk = 65536;
// Answers a connection may have waiting for its reader: past that, its
// pipelined requests wait, and nothing more is read from it.
constexpr std::size_t kMaxPendingOutput = std::size_t{256} * 1024;

volatile sig_atomic_t g_stopRequested = 0;
volatile sig_atomic_t g_outOfMemory = 0;

void OnTerminate(int) { g_stopRequested = 1; }

// An allocation that fails marks the process as spent; the request still
// gets its answer from whichever layer catches the failure.
void OnAllocationFailure() {
    g_outOfMemory = 1;
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
}

[[noreturn]] void Fail(const std::string& utf8) { throw EFastCgiError(base::Utf8ToCp1252(utf8)); }

// A positive whole number from the environment, else `fallback`.
long PositiveSetting(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    long long value = 0;
    return base::ParseInt64(text, value) && value > 0 ? static_cast<long>(value) : fallback;
}

}  // namespace

class FastCgiWorker::Loop {
public:
    Loop(int listenSocket, std::string_view programName)
        : m_listen(listenSocket),
          m_programName(programName),
          m_maxRequests(PositiveSetting("HELLO_FASTCGI_MAX_REQUESTS", 0)),
          // At most a day: the limit is for stalled clients, and a deadline
          // must not overflow the clock.
          m_timeout(std::chrono::seconds(std::min(PositiveSetting("HELLO_FASTCGI_TIMEOUT", 30), 86400L))) {
        m_settings.ParameterBudget = static_cast<std::size_t>(PositiveSetting("HELLO_FASTCGI_MAX_PARAMS", 64L * 1024));
        m_settings.MaxConnections = kMaxConnections;
        m_settings.BodyBytesWanted = BodyBytesWanted;
    }

    int Serve(web::TCGIApplication& application);
    web::TCGIApplication::RequestChannels CurrentRequest();

private:
    struct Client {
        explicit Client(const fastcgi::ConnectionSettings& settings) : Protocol(settings) {}
        fastcgi::ResponderConnection Protocol;
        Clock::time_point Deadline;
        bool Received = false;  // has sent something
        bool Served = false;    // has answered a request
        bool Draining = false;  // answered and shut down: reads until the peer closes
        bool Writing = false;   // waits for room to write
        bool Reading = true;    // takes input (not while too much output waits)

        // As a new client, for the next connection.
        void Reset() noexcept {
            Protocol.Reset();
            Deadline = {};
            Received = Served = Draining = Writing = false;
            Reading = true;
        }
    };

    // Takes one waiting connection, or all that are queued (as the worker
    // stops, so that none is left behind).
    enum class AcceptCount { One, AllQueued };
    void Accept(AcceptCount count);
    void OnReadable(int fd, Client& client, web::TCGIApplication& application);
    void AnswerReady(Client& client, web::TCGIApplication& application);
    // Writes what it can; false when the connection is over.
    bool Flush(int fd, Client& client);
    void Close(int fd);
    void BeginStop();
    void Listen();
    void Watch(int fd, Client& client, bool writing, bool reading);
    bool Idle(const Client& client) const {
        return client.Served && !client.Protocol.InRequest() && client.Protocol.OutputEmpty();
    }

    int m_listen;
    const std::string m_programName;
    int m_epoll = -1;
    const long m_maxRequests;
    const Clock::duration m_timeout;
    fastcgi::ConnectionSettings m_settings;
    using Clients = std::unordered_map<int, std::unique_ptr<Client>>;
    Clients m_clients;
    // The client of the last connection closed, reset, with its entry: the
    // next connection takes it instead of allocating its own.
    Clients::node_type m_spare;
    bool m_accepting = true;
    bool m_listening = false;
    long m_served = 0;

    web::TCGIApplication* m_application = nullptr;
    // The request being answered, as the cycle sees it.
    Client* m_current = nullptr;
    std::string m_answer;
    std::string m_errors;
};

web::TCGIApplication::RequestChannels FastCgiWorker::Loop::CurrentRequest() {
    web::TCGIApplication::RequestChannels channels;
    fastcgi::ResponderConnection& protocol = m_current->Protocol;
    channels.Environment = protocol.TakeParameters();
    std::string_view body = protocol.Body();
    channels.Read = [body](char* buffer, std::size_t count) mutable -> long {
        std::size_t n = std::min(count, body.size());
        std::memcpy(buffer, body.data(), n);
        body.remove_prefix(n);
        return static_cast<long>(n);
    };
    channels.Write = [this](std::string_view bytes) { m_answer.append(bytes); };
    return channels;
}

void FastCgiWorker::Loop::AnswerReady(Client& client, web::TCGIApplication& application) {
    while (client.Protocol.HasRequest() && client.Protocol.Output().size() < kMaxPendingOutput) {
        m_answer.clear();
        m_errors.clear();
        if (client.Protocol.ParametersOverBudget()) {
            m_answer = ParametersTooLargePage(m_settings.ParameterBudget);
        } else {
            m_current = &client;
            std::set_new_handler(OnAllocationFailure);
            // The request's own error stream is what the web server logs for it.
            base::TDiagnosticWriter processWriter = base::SetDiagnosticWriter([this](std::string_view line) {
                m_errors.append(line);
                m_errors += '\n';
            });
            try {
                application.Run();
            } catch (const std::exception&) {
                // Only writing fails past the cycle, and writing here only
                // fills memory: the request is lost with the memory.
            }
            base::SetDiagnosticWriter(std::move(processWriter));
            std::set_new_handler(nullptr);
            m_current = nullptr;
        }
        client.Protocol.Answer(m_answer, m_errors, 0);
        client.Served = true;
        client.Deadline = Clock::now() + m_timeout;
        // The memory of a large answer goes back instead of staying with
        // the worker.
        if (m_answer.capacity() > (1u << 20)) std::string().swap(m_answer);
        if (g_outOfMemory) BeginStop();
        if (m_maxRequests > 0 && ++m_served >= m_maxRequests) BeginStop();
    }
}

void FastCgiWorker::Loop::Accept(AcceptCount count) {
    while (m_accepting) {
        if (m_clients.size() >= kMaxConnections) {
            // Full: the queue waits (for another worker, or for a place
            // here) instead of waking this loop for nothing.
            if (m_listening) epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_listen, nullptr);
            m_listening = false;
            return;
        }
        int fd = accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // EAGAIN: nothing queued (another worker took it). Anything else
            // concerns that one connection, or passes.
            return;
        }
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
            close(fd);
            continue;
        }
        Client* client = nullptr;
        if (m_spare) {
            m_spare.key() = fd;
            m_spare.mapped()->Deadline = Clock::now() + m_timeout;
            client = m_clients.insert(std::move(m_spare)).position->second.get();
        } else {
            auto fresh = std::make_unique<Client>(m_settings);
            fresh->Deadline = Clock::now() + m_timeout;
            client = m_clients.emplace(fd, std::move(fresh)).first->second.get();
        }
        // A web server writes its request as soon as it has connected, so
        // it has often arrived by now: read at once, sparing the loop a
        // wake-up for it (nothing there yet costs one read).
        OnReadable(fd, *client, *m_application);
        // The listening socket stays ready while more wait: the loop comes
        // back for them, without an accept that finds none on every wake.
        if (count == AcceptCount::One) return;
    }
}

void FastCgiWorker::Loop::OnReadable(int fd, Client& client, web::TCGIApplication& application) {
    char buffer[kReadChunk];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (client.Draining) {
        if (n <= 0) Close(fd);
        return;
    }
    if (n <= 0) {
        client.Protocol.ReceiveEnd();
    } else {
        client.Received = true;
        try {
            client.Protocol.Receive(std::string_view(buffer, static_cast<std::size_t>(n)));
        } catch (const std::bad_alloc&) {
            // The body did not fit in memory: answered as the request cycle
            // answers that, and the worker makes way for a fresh one.
            g_outOfMemory = 1;
            if (!client.Protocol.InRequest()) {
                Close(fd);
                return;
            }
            const base::ENotEnoughMemory failure = base::OutOfMemory();
            client.Protocol.Answer(web::ServerErrorPage(failure.ClassName(), failure.Message()), {}, 0);
            client.Served = true;
            BeginStop();
        }
        AnswerReady(client, application);
    }
    Flush(fd, client);
}

bool FastCgiWorker::Loop::Flush(int fd, Client& client) {
    std::string& output = client.Protocol.Output();
    for (;;) {
        while (!output.empty()) {
            ssize_t n = send(fd, output.data(), output.size(), MSG_NOSIGNAL);
            if (n > 0) {
                output.erase(0, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                Watch(fd, client, true, output.size() < kMaxPendingOutput);
                return true;
            }
            Close(fd);
            return false;
        }
        // Requests that waited for the reader to catch up.
        if (!client.Protocol.HasRequest()) break;
        AnswerReady(client, *m_application);
    }
    Watch(fd, client, false, true);
    if (client.Protocol.Closing() && !client.Draining) {
        if (client.Protocol.BrokeProtocol() || !client.Served || client.Protocol.PeerFinished()) {
            Close(fd);
            return false;
        }
        // Answered, and the request was not kept, but the web server may
        // still send the end of its input: what it still sends is read and
        // dropped until it closes, so that closing with unread input does
        // not reset the connection under its answer.
        shutdown(fd, SHUT_WR);
        client.Draining = true;
        client.Deadline = Clock::now() + std::min<Clock::duration>(m_timeout, std::chrono::seconds(1));
    }
    if (g_stopRequested || !m_accepting) {
        if (Idle(client) && !client.Draining) {
            Close(fd);
            return false;
        }
    }
    return true;
}

void FastCgiWorker::Loop::Watch(int fd, Client& client, bool writing, bool reading) {
    if (client.Writing == writing && client.Reading == reading) return;
    client.Writing = writing;
    client.Reading = reading;
    epoll_event event{};
    event.events = (writing ? EPOLLOUT : 0u) | (reading ? EPOLLIN : 0u);
    event.data.fd = fd;
    epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &event);
}

void FastCgiWorker::Loop::Close(int fd) {
    // Closing the socket takes it out of the epoll set: it is never
    // shared with another process.
    close(fd);
    Clients::node_type closed = m_clients.extract(fd);
    if (closed && !m_spare) {
        closed.mapped()->Reset();
        m_spare = std::move(closed);
    }
    if (m_accepting && !m_listening) Listen();
}

void FastCgiWorker::Loop::Listen() {
    epoll_event event{};
    // One worker woken per new connection, not all of them.
    event.events = EPOLLIN | EPOLLEXCLUSIVE;
    event.data.fd = m_listen;
    if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listen, &event) != 0) Fail(std::string("epoll : ") + std::strerror(errno));
    m_listening = true;
}

void FastCgiWorker::Loop::BeginStop() {
    if (!m_accepting) return;
    // What is queued already is taken and answered; then the socket is
    // left to the other workers (or closed, when the service stops).
    Accept(AcceptCount::AllQueued);
    // A connection that has sent nothing yet gets a moment for its request,
    // not the whole time limit.
    const auto grace = Clock::now() + std::chrono::seconds(1);
    for (auto& [fd, client] : m_clients)
        if (!client->Received) client->Deadline = std::min(client->Deadline, grace);
    m_accepting = false;
    if (m_listening) epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_listen, nullptr);
    m_listening = false;
    close(m_listen);
}

int FastCgiWorker::Loop::Serve(web::TCGIApplication& application) {
    m_application = &application;
    // Room for every connection a worker holds.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < kMaxConnections + 64) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, kMaxConnections + 64);
        setrlimit(RLIMIT_NOFILE, &files);
    }
    int flags = fcntl(m_listen, F_GETFL);
    fcntl(m_listen, F_SETFL, flags | O_NONBLOCK);
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0) Fail(std::string("epoll : ") + std::strerror(errno));
    Listen();

    epoll_event events[64];
    auto nextSweep = Clock::now() + std::chrono::seconds(1);
    for (;;) {
        if (g_stopRequested) BeginStop();
        if (!m_accepting && m_clients.empty()) break;
        int n = epoll_wait(m_epoll, events, 64, 250);
        for (int i = 0; i < n; ++i) {
            int fd = events[i].data.fd;
            if (fd == m_listen) {
                if (m_accepting) Accept(AcceptCount::One);
                continue;
            }
            auto found = m_clients.find(fd);
            if (found == m_clients.end()) continue;
            Client& client = *found->second;
            if ((events[i].events & EPOLLIN) || (client.Reading && (events[i].events & (EPOLLHUP | EPOLLERR))))
                OnReadable(fd, client, application);
            else if (events[i].events & (EPOLLOUT | EPOLLHUP | EPOLLERR))
                Flush(fd, client);
        }
        // A connection at its limit when it reaches the accept cap frees a
        // place; the listening socket is looked at again then.
        const auto now = Clock::now();
        if (now >= nextSweep || g_stopRequested || !m_accepting) {
            nextSweep = now + std::chrono::seconds(1);
            std::vector<int> expired;
            for (auto& [fd, client] : m_clients)
                if (now >= client->Deadline || (!m_accepting && Idle(*client) && !client->Draining))
                    expired.push_back(fd);
            for (int fd : expired) Close(fd);
        }
    }
    close(m_epoll);
    if (g_outOfMemory) {
        // Answered; the supervisor starts a fresh worker in this one's place.
        // Written in two pieces: nothing may be allocated here.
        static constexpr std::string_view kReport = ": out of memory, ending this FastCGI process\n";
        iovec pieces[] = {{const_cast<char*>(m_programName.data()), m_programName.size()},
                          {const_cast<char*>(kReport.data()), kReport.size()}};
        (void)!writev(2, pieces, 2);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- worker

FastCgiWorker::FastCgiWorker(int listenSocket, std::string_view programName)
    : m_loop(std::make_unique<Loop>(listenSocket, programName)) {}

FastCgiWorker::~FastCgiWorker() = default;

void FastCgiWorker::InstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Restarts come from the supervisor: a SIGHUP of its own (a terminal's
    // hang-up, say) is not for a worker.
    signal(SIGHUP, SIG_IGN);
    // Held back by the supervisor until now (see WorkerSupervisor.cpp).
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGINT);
    sigprocmask(SIG_UNBLOCK, &held, nullptr);
}

web::TCGIApplication::RequestChannels FastCgiWorker::CurrentRequest() { return m_loop->CurrentRequest(); }

int FastCgiWorker::Serve(web::TCGIApplication& application) { return m_loop->Serve(application); }

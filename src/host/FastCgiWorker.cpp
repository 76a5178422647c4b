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
#include <deque>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/Diagnostics.h"
#include "base/Text.h"
#include "fastcgi/ResponderConnection.h"
#include "host/AccessLog.h"
#include "host/FastCgiRequestLimits.h"
#include "host/ListeningSocket.h"
#include "host/ServiceStatus.h"

namespace {

using Clock = std::chrono::steady_clock;

// Connections one worker holds at once, at most; more wait in the queue for
// another. Fewer when the descriptor limit leaves less room.
constexpr unsigned kMaxConnections = 1024;
// Descriptors kept free beside the connections: standard handles, the
// listening socket, epoll, the port-list file a request reads, and some
// room.
constexpr rlim_t kReservedDescriptors = 32;
constexpr std::size_t kReadChunk = 65536;
// Answers a connection may have waiting for its reader: past that, its
// pipelined requests wait, and nothing more is read from it.
constexpr std::size_t kMaxPendingOutput = std::size_t{256} * 1024;
// The room an idle connection keeps for its next answer.
constexpr std::size_t kKeptOutputRoom = std::size_t{4} * 1024;
// What counts as a small piece of a request for the memory budget.
constexpr std::size_t kSmallPiece = std::size_t{16} * 1024;
// How soon a worker that could not accept (no descriptor left) tries again.
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);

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

std::size_t StatusBucket(int status) noexcept {
    for (std::size_t i = 0; i < std::size(kCountedStatuses); ++i)
        if (kCountedStatuses[i] == status) return i;
    return kStatusBuckets - 1;
}

// The answer of the status and ping paths, framed as the cycle frames its
// own; never cached, since it changes with every request.
std::string PlainAnswer(std::string_view contentType, std::string_view body) {
    std::string answer = "Status: 200 OK\r\nContent-Type: ";
    answer += contentType;
    answer += "\r\nCache-Control: no-store\r\nContent-Length: ";
    answer += std::to_string(body.size());
    answer += "\r\n\r\n";
    answer += body;
    return answer;
}

// JSON when the query asks for it ("?json") or the client accepts it.
bool WantsJson(std::string_view query, std::string_view accept) {
    for (std::size_t start = 0; start <= query.size();) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        if (query.substr(start, end - start) == "json") return true;
        start = end + 1;
    }
    return accept.find("application/json") != std::string_view::npos;
}

}  // namespace

class FastCgiWorker::Loop {
public:
    Loop(int listenSocket, std::string_view programName, const ServiceSettings& settings, pid_t supervisor,
         int statusTable)
        : m_listen(listenSocket),
          m_supervisor(supervisor),
          m_programName(programName),
          m_limits(settings),
          m_firstRequestTimeout(std::min(settings.FirstRequestTimeout, settings.Timeout)),
          m_status(statusTable >= 0 ? ServiceStatus::Attach(statusTable) : ServiceStatus::Private()),
          m_figures(m_status.Claim(getpid())),
          m_accessLog(settings.AccessLog.empty() ? nullptr : AccessLog::Open(settings.AccessLog)),
          m_noteRequests(!settings.StatusPath.empty() || !settings.PingPath.empty() || m_accessLog ||
                         settings.LogFaults) {
        m_settings.ParameterBudget = settings.MaxParameters;
        m_settings.MaxConnections = kMaxConnections;
        const long long bodyLimit = settings.MaxRequestBody;
        m_settings.BodyBytesWanted = [bodyLimit](std::string_view parameters) {
            return BodyBytesWanted(parameters, bodyLimit);
        };
        m_settings.MayHold = [this](std::size_t bytes) { return MayHold(bytes); };
    }

    int Serve(web::TCGIApplication& application);
    web::TCGIApplication::RequestChannels CurrentRequest();

private:
    struct Client {
        explicit Client(const fastcgi::ConnectionSettings& settings) : Protocol(settings) {}
        fastcgi::ResponderConnection Protocol;
        Clock::time_point Accepted;
        Clock::time_point Deadline;
        std::size_t Held = 0;   // memory counted for it in the worker's total
        bool Received = false;  // has sent something
        bool Served = false;    // has answered a request
        bool Draining = false;  // answered and shut down: reads until the peer closes
        bool Writing = false;   // waits for room to write
        bool Reading = true;    // takes input
        bool Queued = false;    // has a request waiting for its turn

        // As a new client, for the next connection.
        void Reset() noexcept {
            Protocol.Reset();
            Accepted = Deadline = {};
            Held = 0;
            Received = Served = Draining = Writing = Queued = false;
            Reading = true;
        }
    };

    // Takes one waiting connection, or all that are queued (as the worker
    // stops, so that none is left behind).
    enum class AcceptCount { One, AllQueued };
    void Accept(AcceptCount count);
    // Closes the oldest connection that has sent no complete request, to
    // make room for a new one; false when there is none.
    bool MakeRoom();
    void OnReadable(int fd, Client& client);
    // Answers the client's waiting request, if its turn allows; true when
    // it did.
    bool AnswerOne(Client& client);
    // Writes what it can and sets what the connection waits for; false
    // when the connection is over.
    bool Flush(int fd, Client& client);
    // One request of each connection that has more waiting, in turn.
    void TakeTurns();
    void Close(int fd);
    void BeginStop();
    void Listen();
    void StopListening();
    void Watch(int fd, Client& client, bool writing, bool reading);
    // The worker's total follows what the client holds now.
    void Recount(Client& client) noexcept;
    // Grants `bytes` to the request being read when they fit. The last
    // eighth of the budget is for small pieces only (a common request's
    // parameters and body), so that large requests held at their limits
    // cannot keep a small one from being served.
    bool MayHold(std::size_t bytes) noexcept {
        const std::size_t budget = m_limits.MaxMemory;
        const std::size_t open = bytes <= fastcgi::kBodyReceiveSlack + kSmallPiece ? budget : budget - budget / 8;
        if (m_held + m_granted + bytes > open) return false;
        m_granted += bytes;
        return true;
    }
    bool OverBudget() const noexcept { return m_held >= m_limits.MaxMemory; }
    void ResumePaused();
    void ShedPartialRequests();
    bool HasSentNoRequest(const Client& client) const {
        return !client.Served && !client.Protocol.HasRequest() && !client.Protocol.ReceivingBody();
    }
    // Takes the waiting request's parameters ahead of the cycle, keeping
    // what the status paths and the logs read of them; true when the
    // request was for the status or ping path, and is answered.
    bool NoteRequest(fastcgi::ResponderConnection& protocol);
    // The status or ping answer, when the request is for one of their paths.
    bool AnswerOwnPath();
    // The answer's figures, its access log line and its fault's line.
    void Account(const std::string& answer, Clock::duration took, bool counted);

    int m_listen;
    const pid_t m_supervisor;
    const std::string m_programName;
    const ServiceSettings m_limits;
    const Clock::duration m_firstRequestTimeout;
    unsigned m_maxConnections = kMaxConnections;
    int m_epoll = -1;
    fastcgi::ConnectionSettings m_settings;
    using Clients = std::unordered_map<int, std::unique_ptr<Client>>;
    Clients m_clients;
    // The client of the last connection closed, reset, with its entry: the
    // next connection takes it instead of allocating its own.
    Clients::node_type m_spare;
    // Connections with a request waiting for its turn, in order.
    std::deque<int> m_turns;
    // Connections not read while the worker's memory is at its budget.
    std::vector<int> m_paused;
    std::size_t m_held = 0;
    // Granted by MayHold() since the last recount.
    std::size_t m_granted = 0;
    bool m_accepting = true;
    bool m_listening = false;
    // Accepting failed for want of a descriptor: tried again at this time.
    Clock::time_point m_acceptRetry{};
    Clock::time_point m_stopDeadline = Clock::time_point::max();
    long long m_served = 0;
    bool m_recycled = false;

    ServiceStatus m_status;
    WorkerFigures& m_figures;
    std::unique_ptr<AccessLog> m_accessLog;
    // Anything reads the request's parameters before the cycle does.
    const bool m_noteRequests;
    // The parameters taken ahead of the cycle, handed to it as they are.
    fastcgi::NameValuePairs m_taken;
    bool m_hasTaken = false;
    // What the status paths and the logs read of the request.
    struct Noted {
        std::string Method, ScriptName, PathInfo, QueryString, SoapAction, ContentType, Accept;
        void Clear() noexcept {
            for (std::string* field :
                 {&Method, &ScriptName, &PathInfo, &QueryString, &SoapAction, &ContentType, &Accept})
                field->clear();
        }
    } m_noted;

    web::TCGIApplication* m_application = nullptr;
    // The request being answered, as the cycle sees it.
    Client* m_current = nullptr;
    std::string m_answer;
    std::string m_errors;
};

web::TCGIApplication::RequestChannels FastCgiWorker::Loop::CurrentRequest() {
    web::TCGIApplication::RequestChannels channels;
    fastcgi::ResponderConnection& protocol = m_current->Protocol;
    channels.Environment = m_hasTaken ? std::move(m_taken) : protocol.TakeParameters();
    m_hasTaken = false;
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

void FastCgiWorker::Loop::Recount(Client& client) noexcept {
    const std::size_t now = client.Protocol.HeldBytes();
    m_held = m_held - client.Held + now;
    client.Held = now;
    m_granted = 0;
}

bool FastCgiWorker::Loop::AnswerOne(Client& client) {
    fastcgi::ResponderConnection& protocol = client.Protocol;
    if (!protocol.HasRequest() || protocol.Output().size() >= kMaxPendingOutput) return false;
    // At the budget, a connection whose reader is behind takes no more
    // room for answers until it catches up.
    if (OverBudget() && !protocol.OutputEmpty()) return false;
    const Clock::time_point started = Clock::now();
    m_answer.clear();
    m_errors.clear();
    if (m_noteRequests) m_noted.Clear();
    bool counted = true;
    if (protocol.ParametersOverBudget()) {
        m_answer = ParametersTooLargePage(m_settings.ParameterBudget);
        Bump(m_figures.Refused[static_cast<std::size_t>(Refusal::ParametersTooLarge)]);
    } else if (protocol.RefusedForMemory()) {
        m_answer = OutOfMemoryPage();
        Bump(m_figures.Refused[static_cast<std::size_t>(Refusal::OutOfMemory)]);
    } else if (m_noteRequests && NoteRequest(protocol)) {
        // The service's own figures are not a request to the service.
        counted = false;
    } else {
        m_current = &client;
        std::set_new_handler(OnAllocationFailure);
        // The request's own error stream is what the web server logs for it.
        base::TDiagnosticWriter processWriter = base::SetDiagnosticWriter([this](std::string_view line) {
            m_errors.append(line);
            m_errors += '\n';
        });
        try {
            m_application->Run();
        } catch (const std::exception&) {
            // Only writing fails past the cycle, and writing here only
            // fills memory: the request is lost with the memory.
        }
        base::SetDiagnosticWriter(std::move(processWriter));
        std::set_new_handler(nullptr);
        m_current = nullptr;
    }
    const Clock::time_point answered = Clock::now();
    Account(m_answer, answered - started, counted);
    protocol.Answer(m_answer, m_errors, 0);
    client.Served = true;
    client.Deadline = answered + m_limits.Timeout;
    Recount(client);
    // The memory of a large answer goes back instead of staying with
    // the worker.
    if (m_answer.capacity() > (1u << 20)) std::string().swap(m_answer);
    if (g_outOfMemory) BeginStop();
    if (m_limits.MaxRequests > 0 && ++m_served >= m_limits.MaxRequests && m_accepting) {
        m_recycled = true;
        BeginStop();
    }
    return true;
}

bool FastCgiWorker::Loop::NoteRequest(fastcgi::ResponderConnection& protocol) {
    m_taken = protocol.TakeParameters();
    m_hasTaken = true;
    for (const auto& [name, value] : m_taken) {
        std::string* field = nullptr;
        if (name == std::string_view("REQUEST_METHOD"))
            field = &m_noted.Method;
        else if (name == std::string_view("SCRIPT_NAME"))
            field = &m_noted.ScriptName;
        else if (name == std::string_view("PATH_INFO"))
            field = &m_noted.PathInfo;
        else if (name == std::string_view("QUERY_STRING"))
            field = &m_noted.QueryString;
        else if (name == std::string_view("HTTP_SOAPACTION"))
            field = &m_noted.SoapAction;
        else if (name == std::string_view("CONTENT_TYPE"))
            field = &m_noted.ContentType;
        else if (name == std::string_view("HTTP_ACCEPT"))
            field = &m_noted.Accept;
        if (field) *field = value;
    }
    return AnswerOwnPath();
}

bool FastCgiWorker::Loop::AnswerOwnPath() {
    const std::string& script = m_noted.ScriptName;
    if (!m_limits.StatusPath.empty() && script == m_limits.StatusPath) {
        const bool json = WantsJson(m_noted.QueryString, m_noted.Accept);
        m_answer = PlainAnswer(json ? "application/json" : "text/plain; charset=utf-8",
                               m_status.Render(json ? ServiceStatus::Format::Json : ServiceStatus::Format::Text));
    } else if (!m_limits.PingPath.empty() && script == m_limits.PingPath) {
        m_answer = PlainAnswer("text/plain; charset=utf-8", "pong\n");
    } else {
        return false;
    }
    m_taken.clear();
    m_hasTaken = false;
    return true;
}

void FastCgiWorker::Loop::Account(const std::string& answer, Clock::duration took, bool counted) {
    const AnswerSummary summary = SummarizeAnswer(answer, m_accessLog != nullptr);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(took);
    if (counted) {
        Bump(m_figures.Requests);
        Bump(m_figures.ByStatus[StatusBucket(summary.Status)]);
        Bump(m_figures.Latency[LatencyBucket(micros)]);
        if (!summary.FaultCode.empty()) Bump(m_figures.Faults);
        if (summary.Status == 413) Bump(m_figures.Refused[static_cast<std::size_t>(Refusal::BodyTooLarge)]);
    }
    if (m_limits.LogFaults && !summary.FaultCode.empty()) {
        m_errors += m_programName;
        m_errors += ": ";
        m_errors += FaultLogLine(summary, m_noted.Method, m_noted.ScriptName + m_noted.PathInfo);
        m_errors += '\n';
    }
    if (m_accessLog) {
        const AccessRecord record{m_noted.Method,      m_noted.ScriptName, m_noted.PathInfo,
                                  m_noted.QueryString, m_noted.SoapAction, m_noted.ContentType};
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        if (!m_accessLog->Write(AccessLogLine(record, summary, micros, now))) Bump(m_figures.LostLogLines);
    }
}

bool FastCgiWorker::Loop::MakeRoom() {
    Clients::iterator oldest = m_clients.end();
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it)
        if (HasSentNoRequest(*it->second) && !it->second->Draining &&
            (oldest == m_clients.end() || it->second->Accepted < oldest->second->Accepted))
            oldest = it;
    if (oldest == m_clients.end()) return false;
    Bump(m_figures.Refused[static_cast<std::size_t>(Refusal::ConnectionCap)]);
    Close(oldest->first);
    return true;
}

void FastCgiWorker::Loop::Accept(AcceptCount count) {
    while (m_accepting) {
        // Full: a connection that has sent no request yet makes way for
        // the new one (an idle flood cannot shut the service); with none,
        // the queue waits (for another worker, or for a place here)
        // instead of waking this loop for nothing.
        if (m_clients.size() >= m_maxConnections && !MakeRoom()) {
            StopListening();
            return;
        }
        int fd = accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // No descriptor (or no memory) for it: the connection waits in
            // the queue, and the listening socket is left alone for a
            // moment instead of waking the loop over and over.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                StopListening();
                m_acceptRetry = Clock::now() + kAcceptRetry;
            }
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
        const auto now = Clock::now();
        Bump(m_figures.Accepted);
        Bump(m_figures.Connections);
        Client* client = nullptr;
        if (m_spare) {
            m_spare.key() = fd;
            client = m_clients.insert(std::move(m_spare)).position->second.get();
        } else {
            auto fresh = std::make_unique<Client>(m_settings);
            client = m_clients.emplace(fd, std::move(fresh)).first->second.get();
        }
        client->Accepted = now;
        client->Deadline = now + m_firstRequestTimeout;
        // A web server writes its request as soon as it has connected, so
        // it has often arrived by now: read at once, sparing the loop a
        // wake-up for it (nothing there yet costs one read).
        OnReadable(fd, *client);
        // The listening socket stays ready while more wait: the loop comes
        // back for them, without an accept that finds none on every wake.
        if (count == AcceptCount::One) return;
    }
}

void FastCgiWorker::Loop::OnReadable(int fd, Client& client) {
    // At the budget, only a body already let in is read on: the others
    // wait until memory is given back.
    if (OverBudget() && !client.Draining && !client.Protocol.ReceivingBody()) {
        ShedPartialRequests();
        if (!client.Protocol.HasRequest() && OverBudget()) {
            Flush(fd, client);
            return;
        }
    }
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
        Recount(client);
        // One request now; the rest of a pipeline waits for its turn, so
        // that every connection gets one in turn.
        if (!client.Queued) AnswerOne(client);
    }
    Flush(fd, client);
}

bool FastCgiWorker::Loop::Flush(int fd, Client& client) {
    std::string& output = client.Protocol.Output();
    while (!output.empty()) {
        ssize_t n = send(fd, output.data(), output.size(), MSG_NOSIGNAL);
        if (n > 0) {
            output.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        Close(fd);
        return false;
    }
    // The room of a written answer goes back, as the connection's other
    // buffers' does: an idle connection holds little.
    if (output.empty() && output.capacity() > kKeptOutputRoom) std::string().swap(output);
    Recount(client);
    if (output.empty() && client.Protocol.Closing() && !client.Draining) {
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
        client.Deadline = Clock::now() + std::min<Clock::duration>(m_limits.Timeout, std::chrono::seconds(1));
    }
    const bool waiting = client.Protocol.HasRequest();
    if (waiting && !client.Queued) {
        client.Queued = true;
        m_turns.push_back(fd);
    }
    // Nothing more is read while a request waits (its turn, or room for its
    // answer), nor while the worker is at its budget, unless it is a body
    // already let in.
    bool reading = !waiting && output.size() < kMaxPendingOutput;
    if (reading && OverBudget() && !client.Draining && !client.Protocol.ReceivingBody()) {
        reading = false;
        m_paused.push_back(fd);
    }
    Watch(fd, client, !output.empty(), reading);
    return true;
}

void FastCgiWorker::Loop::TakeTurns() {
    for (std::size_t turns = m_turns.size(); turns > 0 && !m_turns.empty(); --turns) {
        const int fd = m_turns.front();
        m_turns.pop_front();
        auto found = m_clients.find(fd);
        if (found == m_clients.end() || !found->second->Queued) continue;
        Client& client = *found->second;
        client.Queued = false;
        // Its answer waits for room: Flush() queues it again once written.
        if (!AnswerOne(client)) {
            if (!client.Protocol.OutputEmpty()) {
                Watch(fd, client, true, false);
                continue;
            }
        }
        Flush(fd, client);
    }
}

void FastCgiWorker::Loop::ShedPartialRequests() {
    // Requests cut off in their parameters hold memory that nothing else
    // will give back before their time limit: they are refused (503), so
    // that the worker can read on.
    for (auto& [fd, client] : m_clients) {
        if (!client->Protocol.RefuseForMemoryNow()) continue;
        Recount(*client);
        if (!client->Queued) {
            client->Queued = true;
            m_turns.push_back(fd);
        }
    }
}

void FastCgiWorker::Loop::ResumePaused() {
    if (m_paused.empty() || OverBudget()) return;
    std::vector<int> paused;
    paused.swap(m_paused);
    for (int fd : paused) {
        auto found = m_clients.find(fd);
        if (found != m_clients.end()) Flush(fd, *found->second);
    }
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
    if (closed) {
        m_figures.Connections.store(m_figures.Connections.load(std::memory_order_relaxed) - 1,
                                    std::memory_order_relaxed);
        m_held -= closed.mapped()->Held;
        if (!m_spare) {
            closed.mapped()->Reset();
            m_spare = std::move(closed);
        }
    }
    if (m_accepting && !m_listening && Clock::now() >= m_acceptRetry) Listen();
}

void FastCgiWorker::Loop::Listen() {
    epoll_event event{};
    // One worker woken per new connection, not all of them.
    event.events = EPOLLIN | EPOLLEXCLUSIVE;
    event.data.fd = m_listen;
    if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listen, &event) != 0) Fail(std::string("epoll : ") + std::strerror(errno));
    m_listening = true;
}

void FastCgiWorker::Loop::StopListening() {
    if (m_listening) epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_listen, nullptr);
    m_listening = false;
}

void FastCgiWorker::Loop::BeginStop() {
    if (!m_accepting) return;
    // What is queued already is taken and answered; then the socket is
    // left to the other workers (or closed, when the service stops).
    Accept(AcceptCount::AllQueued);
    // A connection that has sent nothing yet gets a moment for its request,
    // not the whole time limit. One the web server keeps is served on: a
    // request it sends there is answered, and the connection closes when
    // the web server closes it, or at the idle limit.
    const auto now = Clock::now();
    const auto grace = now + std::chrono::seconds(1);
    for (auto& [fd, client] : m_clients)
        if (!client->Received) client->Deadline = std::min(client->Deadline, grace);
    m_stopDeadline = now + m_limits.StopTimeout;
    m_accepting = false;
    m_figures.Stopping.store(1, std::memory_order_relaxed);
    StopListening();
    close(m_listen);
    // Stopped by itself, not by the supervisor: a replacement can accept
    // now, while this one serves on the connections it holds.
    if (!g_stopRequested && m_supervisor > 0 && getppid() == m_supervisor) kill(m_supervisor, SIGUSR2);
}

int FastCgiWorker::Loop::Serve(web::TCGIApplication& application) {
    m_application = &application;
    // Room for every connection a worker holds: the soft descriptor limit
    // goes up to the hard one, and the connections stop short of it.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        if (files.rlim_cur < files.rlim_max) {
            files.rlim_cur = files.rlim_max;
            setrlimit(RLIMIT_NOFILE, &files);
            getrlimit(RLIMIT_NOFILE, &files);
        }
        const rlim_t room =
            files.rlim_cur > kReservedDescriptors * 2 ? files.rlim_cur - kReservedDescriptors : files.rlim_cur / 2;
        m_maxConnections = static_cast<unsigned>(std::clamp<rlim_t>(room, 1, kMaxConnections));
        m_settings.MaxConnections = m_maxConnections;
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
        const int timeout = m_turns.empty() ? 250 : 0;
        int n = epoll_wait(m_epoll, events, 64, timeout);
        for (int i = 0; i < n; ++i) {
            int fd = events[i].data.fd;
            if (fd == m_listen) {
                if (m_accepting) Accept(AcceptCount::One);
                continue;
            }
            auto found = m_clients.find(fd);
            if (found == m_clients.end()) continue;
            Client& client = *found->second;
            const std::uint32_t what = events[i].events;
            if ((what & EPOLLIN) || (client.Reading && (what & (EPOLLHUP | EPOLLERR))))
                OnReadable(fd, client);
            else if (what & EPOLLOUT)
                Flush(fd, client);
            else if (what & (EPOLLHUP | EPOLLERR))
                // Gone while not read (a request waiting, or the worker at
                // its budget): nothing can reach it any more.
                Close(fd);
        }
        TakeTurns();
        ResumePaused();
        const auto now = Clock::now();
        if (m_accepting && !m_listening && now >= m_acceptRetry && m_clients.size() < m_maxConnections) Listen();
        // A connection at its limit when it reaches the accept cap frees a
        // place; the listening socket is looked at again then.
        if (now >= nextSweep || g_stopRequested || !m_accepting) {
            nextSweep = now + std::chrono::seconds(1);
            std::vector<int> expired;
            for (auto& [fd, client] : m_clients) {
                if (now >= m_stopDeadline) {
                    expired.push_back(fd);
                } else if (now >= client->Deadline) {
                    // Closed by a time limit, unless it was only being let go.
                    if (!client->Draining)
                        Bump(m_figures.Refused[static_cast<std::size_t>(
                            client->Served ? Refusal::IdleTimeout : Refusal::FirstRequestTimeout)]);
                    expired.push_back(fd);
                }
            }
            for (int fd : expired) Close(fd);
            ResumePaused();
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
    return m_recycled ? kRecycledExitStatus : 0;
}

// ---------------------------------------------------------------- worker

FastCgiWorker::FastCgiWorker(int listenSocket, std::string_view programName, const ServiceSettings& settings,
                             pid_t supervisor, int statusTable)
    : m_loop(std::make_unique<Loop>(listenSocket, programName, settings, supervisor, statusTable)) {}

FastCgiWorker::~FastCgiWorker() = default;

void FastCgiWorker::InstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Restarts come from the supervisor: a SIGHUP of its own (a terminal's
    // hang-up, say) is not for a worker, nor are SIGUSR1 and SIGUSR2.
    signal(SIGHUP, SIG_IGN);
    signal(SIGUSR1, SIG_IGN);
    signal(SIGUSR2, SIG_IGN);
    // Held back by the supervisor until now (see WorkerSupervisor.cpp).
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGINT);
    sigprocmask(SIG_UNBLOCK, &held, nullptr);
}

web::TCGIApplication::RequestChannels FastCgiWorker::CurrentRequest() { return m_loop->CurrentRequest(); }

int FastCgiWorker::Serve(web::TCGIApplication& application) { return m_loop->Serve(application); }

#include "host/ServiceStatus.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <utility>
#include <vector>

#include "host/ListeningSocket.h"

struct ServiceStatus::Table {
    static constexpr std::uint64_t kMagic = 0x5355544154534c48;  // a table of this program's own layout
    std::uint64_t Magic = kMagic;
    std::uint64_t Rows = 0;
    std::int64_t Supervisor = 0;
    std::uint64_t StartedAt = 0;
    char Name[64] = {};
    // What the workers that have ended had counted.
    WorkerFigures Retired;
    WorkerFigures Workers[1];  // Rows of them

    static std::size_t SizeFor(std::size_t rows) { return sizeof(Table) + (rows - 1) * sizeof(WorkerFigures); }
};

namespace {

std::uint64_t Now() { return static_cast<std::uint64_t>(std::time(nullptr)); }

std::uint64_t Read(const WorkerFigures::Counter& counter) { return counter.load(std::memory_order_relaxed); }

// Adds `from` into `into`; the reader's sum, or the supervisor's fold.
void Add(WorkerFigures& into, const WorkerFigures& from) {
    Bump(into.Accepted, Read(from.Accepted));
    Bump(into.Requests, Read(from.Requests));
    for (std::size_t i = 0; i < kStatusBuckets; ++i) Bump(into.ByStatus[i], Read(from.ByStatus[i]));
    Bump(into.Faults, Read(from.Faults));
    for (std::size_t i = 0; i < kRefusalKinds; ++i) Bump(into.Refused[i], Read(from.Refused[i]));
    for (std::size_t i = 0; i < kLatencyBuckets; ++i) Bump(into.Latency[i], Read(from.Latency[i]));
    Bump(into.LostLogLines, Read(from.LostLogLines));
}

void Clear(WorkerFigures& row) {
    row.StartedAt.store(0, std::memory_order_relaxed);
    row.Stopping.store(0, std::memory_order_relaxed);
    row.Connections.store(0, std::memory_order_relaxed);
    for (WorkerFigures::Counter* counter : {&row.Accepted, &row.Requests, &row.Faults, &row.LostLogLines})
        counter->store(0, std::memory_order_relaxed);
    for (auto& counter : row.ByStatus) counter.store(0, std::memory_order_relaxed);
    for (auto& counter : row.Refused) counter.store(0, std::memory_order_relaxed);
    for (auto& counter : row.Latency) counter.store(0, std::memory_order_relaxed);
}

// The latency under which `share` of the requests were answered: the bound
// of the bucket where the count reaches it.
std::uint64_t Percentile(const WorkerFigures& figures, std::uint64_t total, double share) {
    if (total == 0) return 0;
    const auto wanted = static_cast<std::uint64_t>(static_cast<double>(total) * share + 0.999999);
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < kLatencyBuckets; ++i) {
        seen += Read(figures.Latency[i]);
        if (seen >= std::max<std::uint64_t>(wanted, 1)) return LatencyBucketBound(i);
    }
    return LatencyBucketBound(kLatencyBuckets - 1);
}

// Name-value pairs written once, rendered as either form.
class Figures {
public:
    void Add(std::string name, std::uint64_t value) { m_items.emplace_back(std::move(name), std::to_string(value)); }
    void AddText(std::string name, const std::string& value) { m_items.emplace_back(std::move(name), Quote(value)); }

    std::string Render(ServiceStatus::Format format, const std::vector<std::string>& workerLines,
                       const std::vector<std::string>& workerObjects) const {
        std::string out;
        if (format == ServiceStatus::Format::Text) {
            for (const auto& [name, value] : m_items) {
                out += name;
                out += ": ";
                out += Unquote(value);
                out += '\n';
            }
            for (const std::string& line : workerLines) {
                out += line;
                out += '\n';
            }
            return out;
        }
        out = "{";
        for (const auto& [name, value] : m_items) {
            out += '"';
            out += name;
            out += "\": ";
            out += value;
            out += ", ";
        }
        out += "\"worker_list\": [";
        for (std::size_t i = 0; i < workerObjects.size(); ++i) {
            if (i) out += ", ";
            out += workerObjects[i];
        }
        out += "]}\n";
        return out;
    }

private:
    // JSON text of a value made of printable ASCII (the program's name).
    static std::string Quote(const std::string& text) {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            out += (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) ? '?' : c;
        }
        return out + "\"";
    }
    static std::string Unquote(const std::string& value) {
        if (value.empty() || value.front() != '"') return value;
        std::string out;
        for (std::size_t i = 1; i + 1 < value.size(); ++i) {
            if (value[i] == '\\') ++i;
            out += value[i];
        }
        return out;
    }
    std::vector<std::pair<std::string, std::string>> m_items;
};

}  // namespace

std::string_view ToString(Refusal refusal) noexcept {
    switch (refusal) {
        case Refusal::BodyTooLarge: return "body_too_large";
        case Refusal::ParametersTooLarge: return "parameters_too_large";
        case Refusal::OutOfMemory: return "out_of_memory";
        case Refusal::ConnectionCap: return "connection_cap";
        case Refusal::FirstRequestTimeout: return "first_request_timeout";
        case Refusal::IdleTimeout: return "idle_timeout";
    }
    return "?";
}

std::size_t LatencyBucket(std::chrono::microseconds latency) noexcept {
    const auto us = static_cast<std::uint64_t>(std::max<std::chrono::microseconds::rep>(latency.count(), 1));
    // The power of two, then which quarter of it.
    const auto power = static_cast<unsigned>(std::bit_width(us) - 1);
    const std::uint64_t quarter = power >= 2 ? (us >> (power - 2)) & 3 : (us << (2 - power)) & 3;
    return std::min<std::size_t>(std::size_t{power} * 4 + quarter, kLatencyBuckets - 1);
}

std::uint64_t LatencyBucketBound(std::size_t bucket) noexcept {
    const std::size_t power = bucket / 4, quarter = bucket % 4;
    // The bucket holds [2^p (1 + q/4), 2^p (1 + (q+1)/4)).
    const std::uint64_t base = std::uint64_t{1} << power;
    return base + (base * (quarter + 1) + 3) / 4 - 1;
}

ServiceStatus ServiceStatus::Create(std::string_view serviceName, std::size_t rows) {
    ServiceStatus status;
    rows = std::max<std::size_t>(rows, 1);
    status.m_size = Table::SizeFor(rows);
    // Not closed on exec: the workers find it by the number in their
    // environment.
    status.m_fd = memfd_create("hello-status", 0);
    if (status.m_fd < 0 || ftruncate(status.m_fd, static_cast<off_t>(status.m_size)) != 0)
        throw EFastCgiError("status table: " + std::string(std::strerror(errno)));
    void* memory = mmap(nullptr, status.m_size, PROT_READ | PROT_WRITE, MAP_SHARED, status.m_fd, 0);
    if (memory == MAP_FAILED) throw EFastCgiError("status table: " + std::string(std::strerror(errno)));
    status.m_mapped = true;
    status.m_table = new (memory) Table();
    for (std::size_t i = 1; i < rows; ++i) new (&status.m_table->Workers[i]) WorkerFigures();
    status.m_table->Rows = rows;
    status.m_table->Supervisor = getpid();
    status.m_table->StartedAt = Now();
    const std::size_t n = std::min(serviceName.size(), sizeof status.m_table->Name - 1);
    std::memcpy(status.m_table->Name, serviceName.data(), n);
    return status;
}

ServiceStatus ServiceStatus::Attach(int fd) {
    off_t size = fd >= 0 ? lseek(fd, 0, SEEK_END) : -1;
    if (size < static_cast<off_t>(sizeof(Table))) return Private();
    void* memory = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) return Private();
    auto* table = static_cast<Table*>(memory);
    if (table->Magic != Table::kMagic || Table::SizeFor(table->Rows) != static_cast<std::size_t>(size)) {
        munmap(memory, static_cast<std::size_t>(size));
        return Private();
    }
    ServiceStatus status;
    status.m_table = table;
    status.m_size = static_cast<std::size_t>(size);
    status.m_mapped = true;
    // Requests do not need it once mapped, nor do the programs a request
    // could start.
    close(fd);
    return status;
}

ServiceStatus ServiceStatus::Private() {
    ServiceStatus status;
    status.m_size = Table::SizeFor(1);
    status.m_table = new (::operator new(status.m_size)) Table();
    status.m_table->Rows = 1;
    status.m_table->Supervisor = getpid();
    status.m_table->StartedAt = Now();
    return status;
}

ServiceStatus::ServiceStatus(ServiceStatus&& other) noexcept
    : m_table(std::exchange(other.m_table, nullptr)),
      m_size(other.m_size),
      m_fd(std::exchange(other.m_fd, -1)),
      m_mapped(other.m_mapped),
      m_overflow(std::exchange(other.m_overflow, nullptr)) {}

ServiceStatus& ServiceStatus::operator=(ServiceStatus&& other) noexcept {
    if (this != &other) {
        this->~ServiceStatus();
        new (this) ServiceStatus(std::move(other));
    }
    return *this;
}

ServiceStatus::~ServiceStatus() {
    delete m_overflow;
    if (!m_table) return;
    if (m_mapped)
        munmap(m_table, m_size);
    else
        ::operator delete(m_table);
    if (m_fd >= 0) close(m_fd);
}

WorkerFigures& ServiceStatus::Claim(pid_t pid) {
    for (std::size_t i = 0; i < m_table->Rows; ++i) {
        WorkerFigures& row = m_table->Workers[i];
        std::int64_t free = 0;
        if (row.Pid.compare_exchange_strong(free, pid)) {
            row.StartedAt.store(Now(), std::memory_order_relaxed);
            return row;
        }
    }
    if (!m_overflow) m_overflow = new WorkerFigures();
    return *m_overflow;
}

void ServiceStatus::Retire(pid_t pid) noexcept {
    for (std::size_t i = 0; i < m_table->Rows; ++i) {
        WorkerFigures& row = m_table->Workers[i];
        std::int64_t expected = pid;
        // Readers pass over the row while it is folded; a new worker cannot
        // take it before it is cleared.
        if (!row.Pid.compare_exchange_strong(expected, -1)) continue;
        Add(m_table->Retired, row);
        Clear(row);
        row.Pid.store(0);
        return;
    }
}

std::string ServiceStatus::Render(Format format) const {
    WorkerFigures total;
    Add(total, m_table->Retired);
    std::uint64_t workers = 0, stopping = 0, connections = 0;
    std::vector<std::string> workerLines, workerObjects;
    const std::uint64_t now = Now();
    for (std::size_t i = 0; i < m_table->Rows; ++i) {
        const WorkerFigures& row = m_table->Workers[i];
        const std::int64_t pid = row.Pid.load();
        if (pid <= 0) continue;
        Add(total, row);
        const bool isStopping = row.Stopping.load(std::memory_order_relaxed) != 0;
        const std::uint64_t open = Read(row.Connections);
        ++workers;
        stopping += isStopping ? 1 : 0;
        connections += open;
        const std::uint64_t started = Read(row.StartedAt);
        const std::uint64_t uptime = now > started ? now - started : 0;
        const char* state = isStopping ? "stopping" : "serving";
        workerLines.push_back("worker " + std::to_string(pid) + ": state " + state + ", requests " +
                              std::to_string(Read(row.Requests)) + ", connections " + std::to_string(open) +
                              ", uptime " + std::to_string(uptime));
        workerObjects.push_back("{\"pid\": " + std::to_string(pid) + ", \"state\": \"" + state + "\", \"requests\": " +
                                std::to_string(Read(row.Requests)) + ", \"connections\": " + std::to_string(open) +
                                ", \"uptime\": " + std::to_string(uptime) + "}");
    }
    Figures figures;
    figures.AddText("service", std::string(m_table->Name, strnlen(m_table->Name, sizeof m_table->Name)));
    figures.Add("supervisor", static_cast<std::uint64_t>(m_table->Supervisor));
    figures.Add("uptime", now > m_table->StartedAt ? now - m_table->StartedAt : 0);
    figures.Add("workers", workers - stopping);
    figures.Add("stopping_workers", stopping);
    figures.Add("connections", connections);
    figures.Add("accepted_connections", Read(total.Accepted));
    const std::uint64_t requests = Read(total.Requests);
    figures.Add("requests", requests);
    for (std::size_t i = 0; i < std::size(kCountedStatuses); ++i)
        figures.Add("answers_" + std::to_string(kCountedStatuses[i]), Read(total.ByStatus[i]));
    figures.Add("answers_other", Read(total.ByStatus[kStatusBuckets - 1]));
    figures.Add("faults", Read(total.Faults));
    for (std::size_t i = 0; i < kRefusalKinds; ++i)
        figures.Add("refused_" + std::string(ToString(static_cast<Refusal>(i))), Read(total.Refused[i]));
    figures.Add("latency_p50_us", Percentile(total, requests, 0.50));
    figures.Add("latency_p90_us", Percentile(total, requests, 0.90));
    figures.Add("latency_p99_us", Percentile(total, requests, 0.99));
    figures.Add("latency_max_us", Percentile(total, requests, 1.0));
    figures.Add("access_log_lines_lost", Read(total.LostLogLines));
    return figures.Render(format, workerLines, workerObjects);
}

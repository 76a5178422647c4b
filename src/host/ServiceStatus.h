// The figures of persistent mode for its status answer: one table in memory
// that the supervisor creates before it starts the workers and that every
// worker maps (a memory file handed down by descriptor, since a worker is
// the program started afresh). Each worker writes its own row and nothing
// else, with plain stores of atomic counters, so counting costs a request a
// few instructions and no lock; the worker that answers a status request
// reads every row and adds them up. The supervisor folds the row of a worker
// that has ended into the service's totals and frees it, so that requests
// served stay counted across recycling and reloads.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Requests refused, or connections closed, by one of the service's limits.
enum class Refusal : std::uint8_t {
    BodyTooLarge,         // 413: the declared body is over HELLO_MAX_REQUEST_BODY
    ParametersTooLarge,   // 431: over HELLO_FASTCGI_MAX_PARAMS
    OutOfMemory,          // 503: over HELLO_FASTCGI_MAX_MEMORY
    ConnectionCap,        // closed before its first request to make room for a new connection
    FirstRequestTimeout,  // no whole first request in HELLO_FASTCGI_FIRST_REQUEST_TIMEOUT
    IdleTimeout,          // nothing more in HELLO_FASTCGI_TIMEOUT after an answer
};
inline constexpr std::size_t kRefusalKinds = 6;
std::string_view ToString(Refusal refusal) noexcept;

// The answer statuses counted one by one; any other goes to "other".
inline constexpr int kCountedStatuses[] = {200, 400, 404, 413, 431, 500, 503};
inline constexpr std::size_t kStatusBuckets = std::size(kCountedStatuses) + 1;

// Latency buckets: four per power of two of microseconds, from 1 µs to
// about 70 minutes, so a percentile is known within a fifth of its value.
inline constexpr std::size_t kLatencyBuckets = 4 * 32;
std::size_t LatencyBucket(std::chrono::microseconds latency) noexcept;
// The upper bound of a bucket, in microseconds.
std::uint64_t LatencyBucketBound(std::size_t bucket) noexcept;

// One worker's figures. Written by that worker only, read by any.
struct WorkerFigures {
    using Counter = std::atomic<std::uint64_t>;
    // The worker's process id; 0 for a free row, -1 while the supervisor
    // folds the row of a worker that has ended.
    std::atomic<std::int64_t> Pid{0};
    Counter StartedAt{0};  // seconds since the epoch
    std::atomic<std::uint32_t> Stopping{0};
    Counter Connections{0};  // open now
    Counter Accepted{0};
    Counter Requests{0};
    Counter ByStatus[kStatusBuckets] = {};
    Counter Faults{0};
    Counter Refused[kRefusalKinds] = {};
    Counter Latency[kLatencyBuckets] = {};
    Counter LostLogLines{0};
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free && std::atomic<std::int64_t>::is_always_lock_free,
              "the counters are shared between processes");

// One writer per counter: a load and a store, without the bus lock of an
// atomic addition.
inline void Bump(WorkerFigures::Counter& counter, std::uint64_t by = 1) noexcept {
    counter.store(counter.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
}

class ServiceStatus {
public:
    // The supervisor's table, with room for `rows` workers at once (the
    // current set, a new set during a reload, and stopping ones). Its
    // descriptor is inherited by the workers. Throws EFastCgiError.
    static ServiceStatus Create(std::string_view serviceName, std::size_t rows);
    // A worker's view of the table whose descriptor is `fd`; a table of its
    // own (its figures alone) when `fd` is not one.
    static ServiceStatus Attach(int fd);
    // A table of one row, for a worker that no supervisor started.
    static ServiceStatus Private();

    ServiceStatus(ServiceStatus&& other) noexcept;
    ServiceStatus& operator=(ServiceStatus&& other) noexcept;
    ~ServiceStatus();

    int Descriptor() const noexcept { return m_fd; }

    // A worker takes a free row for itself (and a row of its own, outside
    // the table, when none is free: its figures then go uncounted).
    WorkerFigures& Claim(pid_t pid);
    // The supervisor, once the worker `pid` has ended: its figures go to the
    // totals and its row is freed.
    void Retire(pid_t pid) noexcept;

    // The status answer's body, as plain text ("name: value" lines) or JSON.
    enum class Format { Text, Json };
    std::string Render(Format format) const;

private:
    struct Table;
    ServiceStatus() = default;
    Table* m_table = nullptr;
    std::size_t m_size = 0;
    int m_fd = -1;
    bool m_mapped = false;
    WorkerFigures* m_overflow = nullptr;
};

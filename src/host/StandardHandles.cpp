#include "host/StandardHandles.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Waits until `fd` is ready for `events`, or reports an error or hang-up,
// which the next read or write then turns into its own result.
void WaitFor(int fd, short events) {
    pollfd entry{fd, events, 0};
    while (poll(&entry, 1, -1) < 0 && errno == EINTR) {
    }
}

bool WouldBlock(int error) noexcept { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

long ReadStandardInput(char* buffer, std::size_t count) {
    for (;;) {
        ssize_t n = read(0, buffer, count);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        if (WouldBlock(errno)) {
            WaitFor(0, POLLIN);
            continue;
        }
        return -1;
    }
}

void WriteStandardOutput(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(1, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && WouldBlock(errno)) {
            WaitFor(1, POLLOUT);
            continue;
        }
        std::string reason = n < 0 ? std::strerror(errno) : "0";
        throw EHostIOError(base::Utf8ToCp1252("Erreur d'écriture sur la sortie standard : ") +
                           base::Utf8ToCp1252(reason));
    }
}

void WriteStandardErrorLine(std::string_view line) noexcept {
    std::string text;
    try {
        text.reserve(line.size() + 1);
        text.append(line);
        text += '\n';
    } catch (...) {
        return;
    }
    std::string_view rest = text;
    while (!rest.empty()) {
        ssize_t n = write(2, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && WouldBlock(errno)) {
            WaitFor(2, POLLOUT);
            continue;
        }
        if (n <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

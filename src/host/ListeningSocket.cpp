#include "host/ListeningSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "base/Text.h"

namespace {

constexpr int kListenBacklog = 1024;

[[noreturn]] void Fail(const std::string& utf8) { throw EFastCgiError(base::Utf8ToCp1252(utf8)); }

std::string Reason() { return std::strerror(errno); }

bool ParsePort(std::string_view text, std::uint16_t& port) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    unsigned value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value < 1 || value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

[[noreturn]] void BadAddress(const std::string& address) {
    Fail("Adresse d'écoute non valide : « " + address +
         " » (un chemin de socket Unix, ADRESSE-IPV4:PORT ou [ADRESSE-IPV6]:PORT, port de 1 à 65535)");
}

int BoundSocket(int family, const sockaddr* address, socklen_t size, const std::string& text) {
    int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) Fail("Impossible de créer la socket d'écoute : " + Reason());
    int on = 1;
    if (family != AF_UNIX) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (bind(fd, address, size) != 0 || listen(fd, kListenBacklog) != 0) {
        std::string reason = Reason();
        close(fd);
        Fail("Impossible d'ouvrir la socket d'écoute sur " + text + " : " + reason);
    }
    return fd;
}

// Whether a process accepts connections on the socket at `path`.
bool SomeoneListens(const sockaddr_un& address) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool live = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN;
    close(fd);
    return live;
}

}  // namespace

mode_t ParseSocketMode(const std::string& text) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 8);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value > 0777)
        Fail("Mode de socket non valide : « " + text + " » (octal, de 0 à 0777)");
    return static_cast<mode_t>(value);
}

gid_t ParseSocketGroup(const std::string& text) {
    // A number is a group id: the largest, (gid_t)-1, means "no change" to
    // chown, and anything past it would wrap to some other group.
    constexpr unsigned long kLargestGroup = static_cast<gid_t>(-1) - 1UL;
    unsigned long value = 0;
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc{} || end != text.data() + text.size() || value > kLargestGroup)
            Fail("Groupe non valide : « " + text + " » (un nom de groupe ou un numéro de 0 à " +
                 std::to_string(kLargestGroup) + ")");
        return static_cast<gid_t>(value);
    }
    // Read here rather than through the name service, which a static
    // program cannot load (and with plain reads: no stream library in a
    // program whose every CGI run maps what it links).
    std::string groups;
    int fd = open("/etc/group", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char buffer[4096];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) groups.append(buffer, static_cast<std::size_t>(n));
        close(fd);
    }
    std::string_view rest = groups;
    while (!rest.empty()) {
        std::size_t eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        rest = eol == std::string_view::npos ? std::string_view{} : rest.substr(eol + 1);
        // name:password:id:members
        std::size_t first = line.find(':');
        if (first == std::string_view::npos || line.substr(0, first) != text) continue;
        std::size_t second = line.find(':', first + 1);
        if (second == std::string_view::npos) break;
        std::string_view id = line.substr(second + 1, line.find(':', second + 1) - second - 1);
        auto [idEnd, idEc] = std::from_chars(id.data(), id.data() + id.size(), value);
        if (!id.empty() && idEc == std::errc{} && idEnd == id.data() + id.size()) return static_cast<gid_t>(value);
        break;
    }
    Fail("Groupe inconnu : « " + text + " »");
}

ListeningSocket ListeningSocket::Open(const std::string& address, const SocketFileSettings& file) {
    if (address.find('/') == std::string::npos) {
        std::size_t colon = address.rfind(':');
        if (colon == std::string::npos) BadAddress(address);
        std::uint16_t port = 0;
        if (!ParsePort(std::string_view(address).substr(colon + 1), port)) BadAddress(address);
        std::string host = address.substr(0, colon);
        if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
            sockaddr_in6 in6{};
            in6.sin6_family = AF_INET6;
            in6.sin6_port = htons(port);
            if (inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &in6.sin6_addr) != 1) BadAddress(address);
            int fd = BoundSocket(AF_INET6, reinterpret_cast<sockaddr*>(&in6), sizeof in6, address);
            return ListeningSocket(fd, {}, 0, 0);
        }
        sockaddr_in in{};
        in.sin_family = AF_INET;
        in.sin_port = htons(port);
        // inet_pton takes the four dotted decimal parts only.
        if (inet_pton(AF_INET, host.c_str(), &in.sin_addr) != 1) BadAddress(address);
        int fd = BoundSocket(AF_INET, reinterpret_cast<sockaddr*>(&in), sizeof in, address);
        return ListeningSocket(fd, {}, 0, 0);
    }

    sockaddr_un un{};
    un.sun_family = AF_UNIX;
    if (address.size() >= sizeof un.sun_path) Fail("Chemin de socket trop long : " + address);
    std::memcpy(un.sun_path, address.c_str(), address.size() + 1);
    struct stat existing {};
    if (lstat(address.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) Fail("« " + address + " » existe et n'est pas une socket");
        if (SomeoneListens(un)) Fail("La socket « " + address + " » est déjà utilisée par un autre processus");
        // Left by a run that ended without removing it.
        if (unlink(address.c_str()) != 0) Fail("Impossible de remplacer la socket « " + address + " » : " + Reason());
    }
    // Nobody may connect before the mode is set: the file is created
    // private, then opened up to what was asked.
    mode_t mask = umask(0177);
    int fd = -1;
    try {
        fd = BoundSocket(AF_UNIX, reinterpret_cast<sockaddr*>(&un), sizeof un, address);
    } catch (...) {
        umask(mask);
        throw;
    }
    umask(mask);
    ListeningSocket result(fd, address, 0, 0);
    struct stat bound {};
    if (stat(address.c_str(), &bound) != 0) Fail("Socket « " + address + " » introuvable : " + Reason());
    result.m_device = bound.st_dev;
    result.m_inode = bound.st_ino;
    if (file.Group && chown(address.c_str(), static_cast<uid_t>(-1), *file.Group) != 0)
        Fail("Impossible de donner la socket « " + address + " » au groupe " + std::to_string(*file.Group) + " : " +
             Reason());
    if (chmod(address.c_str(), file.Mode) != 0)
        Fail("Impossible de fixer le mode de la socket « " + address + " » : " + Reason());
    return result;
}

ListeningSocket::ListeningSocket(int fd, std::string path, dev_t device, ino_t inode)
    : m_fd(fd), m_path(std::move(path)), m_device(device), m_inode(inode) {}

ListeningSocket::ListeningSocket(ListeningSocket&& other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path)), m_device(other.m_device), m_inode(other.m_inode) {
    other.m_fd = -1;
    other.m_path.clear();
}

ListeningSocket::~ListeningSocket() { Close(); }

void ListeningSocket::Close() noexcept {
    RemoveFile();
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}

void ListeningSocket::RemoveFile() noexcept {
    if (m_path.empty()) return;
    struct stat now {};
    if (lstat(m_path.c_str(), &now) == 0 && now.st_dev == m_device && now.st_ino == m_inode) unlink(m_path.c_str());
    m_path.clear();
}

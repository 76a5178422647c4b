// The listening socket of persistent mode when the program opens it itself
// ("--fastcgi ADDRESS"): a Unix socket path, IPV4:PORT or [IPV6]:PORT.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "base/Exception.h"

BASE_DECLARE_EXCEPTION(EFastCgiError, base::Exception);

struct SocketFileSettings {
    // Permission bits of a Unix socket file.
    mode_t Mode = 0660;
    // Its group, when set.
    std::optional<gid_t> Group;
};

// Parses "--socket-mode" (octal, at most 0777).
mode_t ParseSocketMode(const std::string& text);
// Parses "--socket-group": a group name from /etc/group or a numeric id.
gid_t ParseSocketGroup(const std::string& text);

class ListeningSocket {
public:
    // Binds and listens. Only what is written out is taken: an address
    // with a '/' is a Unix socket path, anything else must be a numeric
    // IPv4 or bracketed IPv6 address and a port from 1 to 65535 (every
    // interface only as 0.0.0.0 or [::]). A path that holds something other
    // than a socket, or a socket another process listens on, is refused; a
    // socket nobody listens on is left over from an earlier run and is
    // replaced. Throws EFastCgiError with the reason.
    static ListeningSocket Open(const std::string& address, const SocketFileSettings& file);

    ListeningSocket(ListeningSocket&& other) noexcept;
    ListeningSocket& operator=(ListeningSocket&&) = delete;
    ListeningSocket(const ListeningSocket&) = delete;
    ~ListeningSocket();

    int Descriptor() const noexcept { return m_fd; }
    // Removes the socket file (if it is still the one bound here), so that
    // no new connection can reach it; the descriptor stays open.
    void RemoveFile() noexcept;
    // Removes the file and closes the descriptor.
    void Close() noexcept;

private:
    ListeningSocket(int fd, std::string path, dev_t device, ino_t inode);

    int m_fd;
    std::string m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

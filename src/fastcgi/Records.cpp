#include "fastcgi/Records.h"

#include <algorithm>

namespace fastcgi {

namespace {

std::uint8_t Byte(std::string_view bytes, std::size_t at) noexcept { return static_cast<std::uint8_t>(bytes[at]); }

char High(std::size_t n) noexcept { return static_cast<char>((n >> 8) & 0xFF); }
char Low(std::size_t n) noexcept { return static_cast<char>(n & 0xFF); }

// A length of four bytes at `at` (its high bit set), moving `at` past it;
// false when cut short.
bool ReadLongLength(std::string_view bytes, std::size_t& at, std::size_t& length) noexcept {
    const std::uint8_t first = Byte(bytes, at);
    if (bytes.size() - at < 4) return false;
    length = (static_cast<std::size_t>(first & 0x7F) << 24) | (static_cast<std::size_t>(Byte(bytes, at + 1)) << 16) |
             (static_cast<std::size_t>(Byte(bytes, at + 2)) << 8) | Byte(bytes, at + 3);
    at += 4;
    return true;
}

// A pair's length at `at`, moving `at` past it; false when cut short. The
// one-byte lengths of most names and values are read here, inline.
inline bool ReadLength(std::string_view bytes, std::size_t& at, std::size_t& length) noexcept {
    if (at >= bytes.size()) return false;
    const std::uint8_t first = Byte(bytes, at);
    if ((first & 0x80) != 0) return ReadLongLength(bytes, at, length);
    length = first;
    at += 1;
    return true;
}

void AppendLength(std::string& out, std::size_t n) {
    if (n < 128) {
        out += static_cast<char>(n);
        return;
    }
    out += static_cast<char>(((n >> 24) & 0x7F) | 0x80);
    out += static_cast<char>((n >> 16) & 0xFF);
    out += High(n);
    out += Low(n);
}

}  // namespace

RecordHeader ReadHeader(std::string_view bytes) noexcept {
    RecordHeader header;
    header.Version = Byte(bytes, 0);
    header.Type = Byte(bytes, 1);
    header.RequestId = static_cast<std::uint16_t>((Byte(bytes, 2) << 8) | Byte(bytes, 3));
    header.ContentLength = static_cast<std::uint16_t>((Byte(bytes, 4) << 8) | Byte(bytes, 5));
    header.PaddingLength = Byte(bytes, 6);
    return header;
}

void AppendRecord(std::string& out, RecordType type, std::uint16_t requestId, std::string_view content) {
    const char header[kHeaderSize] = {static_cast<char>(kVersion),
                                      static_cast<char>(type),
                                      High(requestId),
                                      Low(requestId),
                                      High(content.size()),
                                      Low(content.size()),
                                      0,
                                      0};
    out.append(header, kHeaderSize);
    out.append(content);
}

void AppendStream(std::string& out, RecordType type, std::uint16_t requestId, std::string_view bytes, bool close) {
    while (!bytes.empty()) {
        std::size_t n = std::min(bytes.size(), kMaxContent);
        AppendRecord(out, type, requestId, bytes.substr(0, n));
        bytes.remove_prefix(n);
    }
    if (close) AppendRecord(out, type, requestId, {});
}

void AppendEndRequest(std::string& out, std::uint16_t requestId, std::uint32_t applicationStatus,
                      ProtocolStatus status) {
    const char body[8] = {static_cast<char>((applicationStatus >> 24) & 0xFF),
                          static_cast<char>((applicationStatus >> 16) & 0xFF),
                          High(applicationStatus),
                          Low(applicationStatus),
                          static_cast<char>(status),
                          0,
                          0,
                          0};
    AppendRecord(out, RecordType::EndRequest, requestId, std::string_view(body, sizeof body));
}

void AppendNameValue(std::string& out, std::string_view name, std::string_view value) {
    AppendLength(out, name.size());
    AppendLength(out, value.size());
    out.append(name);
    out.append(value);
}

namespace {

// The pair at `at`, moving `at` past it; false when cut short.
inline bool ReadPair(std::string_view bytes, std::size_t& at, std::string_view& name,
                     std::string_view& value) noexcept {
    std::size_t nameLength = 0, valueLength = 0;
    if (!ReadLength(bytes, at, nameLength) || !ReadLength(bytes, at, valueLength)) return false;
    // Compared with what is left, so that no sum of lengths can wrap.
    std::size_t left = bytes.size() - at;
    if (nameLength > left || valueLength > left - nameLength) return false;
    name = bytes.substr(at, nameLength);
    value = bytes.substr(at + nameLength, valueLength);
    at += nameLength + valueLength;
    return true;
}

}  // namespace

bool NameValueReader::Next(std::string_view& name, std::string_view& value) noexcept {
    if (m_at >= m_bytes.size()) return false;
    std::size_t at = m_at;
    if (!ReadPair(m_bytes, at, name, value)) return false;
    m_at = at;
    return true;
}

bool ParseNameValuePairs(std::string_view bytes, NameValuePairs& pairs) {
    // Counted first, so that the list is sized once instead of growing
    // (and moving its strings) pair by pair. The count is bounded by the
    // bytes at hand: every pair takes two of them at least.
    std::size_t count = 0;
    std::string_view name, value;
    for (std::size_t at = 0; at < bytes.size() && ReadPair(bytes, at, name, value);) ++count;
    pairs.reserve(pairs.size() + count);
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (!ReadPair(bytes, at, name, value)) return false;
        pairs.emplace_back(name, value);
    }
    return true;
}

}  // namespace fastcgi

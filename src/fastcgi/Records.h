// The FastCGI wire format: 8-byte record headers, the record types and
// statuses a responder meets, and name-value pairs. Nothing here allocates
// according to a length read from the wire.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fastcgi {

inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kMaxContent = 65535;

enum class RecordType : std::uint8_t {
    BeginRequest = 1,
    AbortRequest = 2,
    EndRequest = 3,
    Params = 4,
    Stdin = 5,
    Stdout = 6,
    Stderr = 7,
    Data = 8,
    GetValues = 9,
    GetValuesResult = 10,
    UnknownType = 11,
};

enum class Role : std::uint16_t { Responder = 1, Authorizer = 2, Filter = 3 };

enum class ProtocolStatus : std::uint8_t { RequestComplete = 0, CantMultiplex = 1, Overloaded = 2, UnknownRole = 3 };

// The keep-connection bit of a BEGIN_REQUEST's flags.
inline constexpr std::uint8_t kKeepConnection = 1;

struct RecordHeader {
    std::uint8_t Version = 0;
    std::uint8_t Type = 0;
    std::uint16_t RequestId = 0;
    std::uint16_t ContentLength = 0;
    std::uint8_t PaddingLength = 0;
};

// The header at the start of `bytes`, which holds at least kHeaderSize bytes.
RecordHeader ReadHeader(std::string_view bytes) noexcept;

// One record, without padding; `content` holds at most kMaxContent bytes.
void AppendRecord(std::string& out, RecordType type, std::uint16_t requestId, std::string_view content);

// A stream's bytes in as many records as they need; with `close`, the empty
// record that ends the stream follows.
void AppendStream(std::string& out, RecordType type, std::uint16_t requestId, std::string_view bytes, bool close);

void AppendEndRequest(std::string& out, std::uint16_t requestId, std::uint32_t applicationStatus,
                      ProtocolStatus status);

using NameValuePairs = std::vector<std::pair<std::string, std::string>>;

// One name-value pair's encoding (1-byte lengths below 128, else 4 bytes).
void AppendNameValue(std::string& out, std::string_view name, std::string_view value);

// Decodes the whole of `bytes` as name-value pairs, appending them to
// `pairs`; false when a length runs past the end (the pairs read so far stay).
bool ParseNameValuePairs(std::string_view bytes, NameValuePairs& pairs);

// The pairs of an encoded block one by one, as views into it: parameters
// are held as they came (a pair costs its bytes) and looked into in place.
class NameValueReader {
public:
    explicit NameValueReader(std::string_view bytes) noexcept : m_bytes(bytes) {}
    // The next pair; false at the end, or when a length runs past it.
    bool Next(std::string_view& name, std::string_view& value) noexcept;
    // Every pair was whole.
    bool AtEnd() const noexcept { return m_at == m_bytes.size(); }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

}  // namespace fastcgi

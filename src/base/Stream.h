// Byte streams: what a response sends, and the buffer that SOAP messages
// are read from and written to.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/Object.h"

namespace base {

// A byte source with a size and a position. The response sends a content
// stream from its position to its end.
class Stream : public Object {
public:
    virtual std::size_t Read(char* buffer, std::size_t count) = 0;
    virtual long long Size() const = 0;
    virtual long long Position() const = 0;
    virtual void SetPosition(long long position) = 0;
};

// A stream over bytes it owns (a byte buffer); writes go at the position.
class ByteBuffer : public Stream {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::string bytes) : m_bytes(std::move(bytes)) {}

    std::size_t Read(char* buffer, std::size_t count) override;
    long long Size() const override { return static_cast<long long>(m_bytes.size()); }
    long long Position() const override { return static_cast<long long>(m_position); }
    void SetPosition(long long position) override;
    void Write(std::string_view bytes);

    const std::string& Bytes() const noexcept { return m_bytes; }
    std::string& Bytes() noexcept { return m_bytes; }

private:
    std::string m_bytes;
    std::size_t m_position = 0;
};

}  // namespace base

// Byte streams: what a response sends, and the buffer that SOAP messages
// are read from and written to.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/HeapBytes.h"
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
// The bytes are a string, or a block handed over whole (a written answer,
// which is then sent from where it was written).
class ByteBuffer : public Stream {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::string bytes) : m_bytes(std::move(bytes)) {}

    std::size_t Read(char* buffer, std::size_t count) override;
    long long Size() const override { return static_cast<long long>(View().size()); }
    long long Position() const override { return static_cast<long long>(m_position); }
    void SetPosition(long long position) override;
    void Write(std::string_view bytes);

    std::string_view View() const noexcept { return m_held.HoldsBlock() ? m_held.View() : std::string_view(m_bytes); }
    // The bytes become `bytes`, without a copy; the position stays.
    void Hold(HeapBytes bytes) noexcept {
        std::string().swap(m_bytes);
        m_held = std::move(bytes);
    }
    // Frees the bytes (not only empties them); the position goes back to 0.
    void Clear() noexcept {
        Hold(HeapBytes());
        m_position = 0;
    }
    // The bytes as a string to edit: a block held is copied into one first
    // (nothing edits a written answer, so that copy is not made on the
    // way out).
    std::string& Bytes();

private:
    std::string m_bytes;
    HeapBytes m_held;
    std::size_t m_position = 0;
};

}  // namespace base

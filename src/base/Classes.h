// Streams and components: the few object-model pieces the layers share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sys {

// Base of everything that can be an event's Sender.
class TObject {
public:
    virtual ~TObject() = default;
};

// A byte source with a size and a position. The response sends a content
// stream from its position to its end.
class TStream : public TObject {
public:
    virtual std::size_t Read(char* buffer, std::size_t count) = 0;
    virtual long long Size() const = 0;
    virtual long long Position() const = 0;
    virtual void SetPosition(long long position) = 0;
};

// A stream over bytes it owns; writes append at the position.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes) : m_bytes(std::move(bytes)) {}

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

// A named part of a web module. The module owns its components; Owner() is a
// back-reference that lives as long as the component.
class TComponent : public TObject {
public:
    explicit TComponent(std::string name) : m_name(std::move(name)) {}
    const std::string& Name() const noexcept { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    TComponent* Owner() const noexcept { return m_owner; }
    void SetOwner(TComponent* owner) noexcept { m_owner = owner; }

private:
    std::string m_name;
    TComponent* m_owner = nullptr;
};

}  // namespace sys

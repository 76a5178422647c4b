// An object that lives until the process ends and is never taken apart: a
// function-local static of a type with a destructor registers that
// destructor at its first use, which every CGI process pays for, although
// the process ends without running it (or, in the sanitizer build, at a
// point where the memory goes back to the system anyway).
#pragma once

#include <new>
#include <utility>

namespace base {

template <class T>
class ProcessLifetime {
public:
    template <class... Args>
    explicit ProcessLifetime(Args&&... args) {
        ::new (static_cast<void*>(m_storage)) T(std::forward<Args>(args)...);
    }
    ProcessLifetime(const ProcessLifetime&) = delete;
    ProcessLifetime& operator=(const ProcessLifetime&) = delete;

    T& Get() noexcept { return *std::launder(reinterpret_cast<T*>(m_storage)); }
    const T& Get() const noexcept { return *std::launder(reinterpret_cast<const T*>(m_storage)); }

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};

}  // namespace base

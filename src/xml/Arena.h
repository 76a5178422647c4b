// The memory of one document: a bump allocator over blocks that grow, all
// given back at once when the arena ends. A parsed request of thousands of
// values then costs a few allocations rather than several per value, and
// its tree ends without visiting a node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>

namespace xml {

class Arena {
public:
    Arena() noexcept = default;
    ~Arena();
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // `size` bytes aligned for `alignment` (a power of two, at most that of
    // operator new), valid until the arena ends. Throws std::bad_alloc.
    void* Allocate(std::size_t size, std::size_t alignment) {
        if (m_cursor) {
            char* at = m_cursor + Padding(m_cursor, alignment);
            if (size <= static_cast<std::size_t>(m_limit - at) && at <= m_limit) {
                m_cursor = at + size;
                return at;
            }
        }
        return AllocateSlow(size, alignment);
    }

    // A value whose end nothing needs to see: the arena never runs destructors.
    template <class T, class... Args>
    T* New(Args&&... args) {
        static_assert(std::is_trivially_destructible_v<T>, "the arena runs no destructors");
        return ::new (Allocate(sizeof(T), alignof(T))) T(static_cast<Args&&>(args)...);
    }
    // `count` values made by their default constructor.
    template <class T>
    T* Array(std::size_t count) {
        static_assert(std::is_trivially_destructible_v<T>, "the arena runs no destructors");
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        T* items = static_cast<T*>(Allocate(count * sizeof(T), alignof(T)));
        for (std::size_t i = 0; i < count; ++i) ::new (items + i) T;
        return items;
    }

    // A copy of `text` in the arena (empty text needs none).
    std::string_view Copy(std::string_view text);
    // `first` followed by `second`, in the arena. When `first` is the last
    // thing taken and the block has room, it grows where it stands, so that
    // text appended piece by piece is not copied again at every piece.
    std::string_view Concatenate(std::string_view first, std::string_view second);

private:
    // The bytes from `at` to the next multiple of `alignment`.
    static std::size_t Padding(const char* at, std::size_t alignment) noexcept {
        return (0 - reinterpret_cast<std::uintptr_t>(at)) & (alignment - 1);
    }
    struct Block {
        Block* previous;
    };
    [[gnu::noinline]] void* AllocateSlow(std::size_t size, std::size_t alignment);

    Block* m_last = nullptr;
    char* m_cursor = nullptr;  // null until the first block
    char* m_limit = nullptr;
    std::size_t m_blockSize = 0;  // of the last block that bump allocation uses
};

}  // namespace xml

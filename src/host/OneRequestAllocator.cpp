// The programs' global allocation functions. A CGI run allocates a few dozen
// small blocks and ends with _Exit, so the heap's bookkeeping (a first use
// of each size class, then frees nobody profits from) costs it more than the
// blocks themselves: small blocks come from a fixed reserve by moving a
// pointer, and freeing one does nothing. Large blocks, anything once the
// reserve is used up, and everything once the process serves request after
// request (see OneRequestMemory.h) come from the heap as usual.
//
// Linked into the programs only: the tests keep the heap (and their own
// replacements), and the sanitizer and fuzz builds keep the sanitizers'.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "host/OneRequestMemory.h"

namespace {

// Enough for every request kind's small blocks; pages of it that are never
// touched cost the process nothing.
constexpr std::size_t kReserveSize = std::size_t{256} * 1024;
// Larger blocks (request bodies, big answers) are rare and best given back.
constexpr std::size_t kLargestFromReserve = std::size_t{16} * 1024;
constexpr std::size_t kAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

alignas(kAlignment) constinit unsigned char reserve[kReserveSize];
constinit std::atomic<std::size_t> reserveUsed{0};

[[gnu::always_inline]] inline bool InReserve(const void* p) noexcept {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    const auto start = reinterpret_cast<std::uintptr_t>(reserve);
    return address >= start && address < start + kReserveSize;
}

// Inlined into the allocation functions: the programs lay out the code a
// request runs by symbol name, and a helper of its own would land outside it.
[[gnu::always_inline]] inline void* FromReserve(std::size_t size) noexcept {
    if (size > kLargestFromReserve || !host::OneRequestMemoryOpen()) return nullptr;
    const std::size_t rounded = (size + kAlignment - 1) & ~(kAlignment - 1);
    std::size_t used = reserveUsed.load(std::memory_order_relaxed);
    do {
        if (rounded > kReserveSize - used) return nullptr;
    } while (!reserveUsed.compare_exchange_weak(used, used + rounded, std::memory_order_relaxed));
    return reserve + used;
}

void* FromHeap(std::size_t size) noexcept {
    for (;;) {
        if (void* p = std::malloc(size)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) return nullptr;
        try {
            handler();
        } catch (...) {
            return nullptr;
        }
    }
}

[[gnu::always_inline]] inline void* Allocate(std::size_t size) noexcept {
    if (size == 0) size = 1;
    if (void* p = FromReserve(size)) return p;
    return FromHeap(size);
}

[[gnu::always_inline]] inline void Release(void* p) noexcept {
    if (InReserve(p)) return;
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

// Whether the process still serves a single request and ends with it: the
// programs' allocator (OneRequestAllocator.cpp, linked into the programs
// only) then hands out memory it never takes back, since the process gives
// all of it back at once when it ends. A process that serves request after
// request (persistent mode) must reuse what each request frees, so it ends
// that mode before it serves, and the allocator uses the heap from then on.
#pragma once

#include <atomic>

namespace host {

namespace detail {
inline constinit std::atomic<bool> oneRequestMemoryEnded{false};
}  // namespace detail

// True until EndOneRequestMemory has been called.
inline bool OneRequestMemoryOpen() noexcept { return !detail::oneRequestMemoryEnded.load(std::memory_order_relaxed); }

// From now on every allocation comes from the heap and is given back when
// freed. What was handed out before stays where it is (freeing it does
// nothing), so that memory is bounded by the allocator's reserve.
inline void EndOneRequestMemory() noexcept { detail::oneRequestMemoryEnded.store(true, std::memory_order_relaxed); }

}  // namespace host

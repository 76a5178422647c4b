#include "xml/Arena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace xml {

namespace {

// A first block small enough for the allocator's per-thread caches (up to
// about 1 KiB), which a responder then reuses from one request to the next:
// a larger one goes through the allocator's slow path at every request. A
// small SOAP request's tree fits in it.
constexpr std::size_t kFirstBlockSize = 1000;
// Blocks double up to this; beyond it a large document takes more blocks of
// this size rather than ever larger ones.
constexpr std::size_t kLargestBlockSize = std::size_t{256} << 10;

}  // namespace

Arena::~Arena() {
    for (Block* block = m_last; block;) {
        Block* previous = block->previous;
        ::operator delete(block);
        block = previous;
    }
}

void* Arena::AllocateSlow(std::size_t size, std::size_t alignment) {
    constexpr std::size_t header = (sizeof(Block) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    if (size > SIZE_MAX - header - alignment) throw std::bad_alloc();
    const std::size_t needed = header + size + alignment;
    const std::size_t next = m_blockSize == 0 ? kFirstBlockSize : std::min(m_blockSize * 2, kLargestBlockSize);
    // A piece larger than half the next block has a block of its own, and
    // the current block goes on serving the small pieces.
    const bool own = needed > next / 2;
    const std::size_t blockSize = own ? needed : next;
    auto* block = static_cast<Block*>(::operator new(blockSize));
    char* start = reinterpret_cast<char*>(block) + header;
    char* const at = start + Padding(start, alignment);
    if (own) {
        // Linked behind the block being bumped, which stays the one to bump.
        if (m_cursor) {
            block->previous = m_last->previous;
            m_last->previous = block;
        } else {
            block->previous = m_last;
            m_last = block;
        }
        return at;
    }
    block->previous = m_last;
    m_last = block;
    m_blockSize = blockSize;
    m_cursor = at + size;
    m_limit = reinterpret_cast<char*>(block) + blockSize;
    return at;
}

std::string_view Arena::Copy(std::string_view text) {
    if (text.empty()) return {};
    char* room = static_cast<char*>(Allocate(text.size(), 1));
    std::memcpy(room, text.data(), text.size());
    return {room, text.size()};
}

std::string_view Arena::Concatenate(std::string_view first, std::string_view second) {
    if (second.empty()) return first;
    if (first.empty()) return Copy(second);
    if (first.data() + first.size() == m_cursor && second.size() <= static_cast<std::size_t>(m_limit - m_cursor)) {
        std::memcpy(m_cursor, second.data(), second.size());
        m_cursor += second.size();
        return {first.data(), first.size() + second.size()};
    }
    if (first.size() > SIZE_MAX - second.size()) throw std::bad_alloc();
    char* room = static_cast<char*>(Allocate(first.size() + second.size(), 1));
    std::memcpy(room, first.data(), first.size());
    std::memcpy(room + first.size(), second.data(), second.size());
    return {room, first.size() + second.size()};
}

}  // namespace xml

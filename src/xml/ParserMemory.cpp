#include "xml/ParserMemory.h"

#include <cstring>

#ifdef HELLO_PARSER_MEMORY_POISONED
#include <sanitizer/asan_interface.h>
#define HELLO_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define HELLO_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define HELLO_POISON(address, size) ((void)(address), (void)(size))
#define HELLO_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace xml {

namespace {

// Larger blocks are the parser's buffers, which grow with the input.
constexpr std::size_t kLargestFromPiece = 2 << 10;
// Each block in the piece starts after a header holding its size; both stay
// aligned as malloc aligns.
constexpr std::size_t kAlignment = alignof(std::max_align_t);
constexpr std::size_t kHeader = kAlignment;

// Room for a block of `size`; an empty block takes room too, so that no
// block starts where the piece ends.
std::size_t Rounded(std::size_t size) noexcept {
    return size == 0 ? kAlignment : (size + kAlignment - 1) / kAlignment * kAlignment;
}

}  // namespace

ParserMemory::ParserMemory() : m_piece(static_cast<char*>(std::malloc(kPieceSize))) {
    if (m_piece) HELLO_POISON(m_piece, kPieceSize);
}

ParserMemory::~ParserMemory() {
    if (m_piece) HELLO_UNPOISON(m_piece, kPieceSize);
    std::free(m_piece);
}

#ifdef HELLO_PARSER_MEMORY_POISONED
void ParserMemory::Release(void* block) noexcept {
    if (!block) return;
    if (!InPiece(block)) {
        std::free(block);
        return;
    }
    // A block of the piece is never handed out again: under the sanitizer,
    // a use after release is caught.
    HELLO_POISON(static_cast<char*>(block) - kHeader, kHeader + SizeOf(block));
}
#endif

std::size_t& ParserMemory::SizeOf(void* block) const noexcept {
    return *reinterpret_cast<std::size_t*>(static_cast<char*>(block) - kHeader);
}

void* ParserMemory::Allocate(std::size_t size) {
    const std::size_t room = kHeader + Rounded(size);
    if (!m_piece || size > kLargestFromPiece || m_used + room > kPieceSize) return std::malloc(size);
    char* block = m_piece + m_used + kHeader;
    m_used += room;
    HELLO_UNPOISON(block - kHeader, kHeader + size);
    SizeOf(block) = size;
    m_last = block;
    return block;
}

void* ParserMemory::Reallocate(void* block, std::size_t size) {
    if (!block) return Allocate(size);
    if (!InPiece(block)) return std::realloc(block, size);
    std::size_t& old = SizeOf(block);
    if (block == m_last && size <= kLargestFromPiece) {
        const std::size_t start = static_cast<std::size_t>(static_cast<char*>(block) - m_piece);
        if (start + Rounded(size) <= kPieceSize) {
            m_used = start + Rounded(size);
            HELLO_POISON(block, old);
            HELLO_UNPOISON(block, size);
            old = size;
            return block;
        }
    }
    void* moved = Allocate(size);
    if (moved) std::memcpy(moved, block, old < size ? old : size);
    Release(block);
    return moved;
}

}  // namespace xml

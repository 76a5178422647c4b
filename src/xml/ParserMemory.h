// Memory for one parse. The parser makes many small blocks and keeps nearly
// all of them until it is freed: they come from one piece taken at once,
// handed out in order and given back all together when the parse ends.
// Large blocks, and anything beyond the piece, come from the heap and go
// back to it one by one, so a large document costs what it did.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <functional>

// Under AddressSanitizer the piece is poisoned except for the blocks in use,
// so that a parser read or write outside its block is caught as on the heap.
#if defined(__SANITIZE_ADDRESS__)
#define HELLO_PARSER_MEMORY_POISONED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HELLO_PARSER_MEMORY_POISONED 1
#endif
#endif

namespace xml {

class ParserMemory {
public:
    ParserMemory();
    ~ParserMemory();
    ParserMemory(const ParserMemory&) = delete;
    ParserMemory& operator=(const ParserMemory&) = delete;

    // As malloc, realloc and free, for blocks of this memory only.
    void* Allocate(std::size_t size);
    void* Reallocate(void* block, std::size_t size);
    // The parser frees every block one by one as it ends, null included;
    // those in the piece cost next to nothing (and are never reused).
#ifdef HELLO_PARSER_MEMORY_POISONED
    void Release(void* block) noexcept;
#else
    void Release(void* block) noexcept {
        if (block && !InPiece(block)) std::free(block);
    }
#endif

    // Enough for the parser's tables and pools on a message of a few kilobytes.
    static constexpr std::size_t kPieceSize = 16 << 10;

private:
    bool InPiece(const void* block) const noexcept {
        // Compared as the standard allows for pointers into different objects.
        std::less<const void*> before;
        return m_piece && !before(block, m_piece) && before(block, m_piece + kPieceSize);
    }
    std::size_t& SizeOf(void* block) const noexcept;

    char* m_piece;
    std::size_t m_used = 0;
    void* m_last = nullptr;  // the block handed out last, which can grow in place
};

}  // namespace xml

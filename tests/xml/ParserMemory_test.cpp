#include "xml/ParserMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Block {
    char* data;
    std::size_t size;
    char fill;
};

bool Holds(const Block& b) {
    for (std::size_t i = 0; i < b.size; ++i)
        if (b.data[i] != b.fill) return false;
    return true;
}

Block Make(xml::ParserMemory& memory, std::size_t size, char fill) {
    Block b{static_cast<char*>(memory.Allocate(size)), size, fill};
    std::memset(b.data, fill, size);
    return b;
}

// Blocks of every size, far more than the piece holds, grown and shrunk in
// turn: each stays aligned, apart from the others and keeps what it held.
TEST(ParserMemory, BlocksStayApartAlignedAndKeepTheirBytes) {
    xml::ParserMemory memory;
    std::vector<Block> blocks;
    const std::size_t sizes[] = {1, 7, 16, 24, 100, 1000, 2048, 2049, 5000, 64 << 10};
    for (int round = 0; round < 40; ++round)
        for (std::size_t size : sizes)
            blocks.push_back(Make(memory, size, static_cast<char>('a' + blocks.size() % 26)));
    for (std::size_t i = 0; i < blocks.size(); i += 3) {
        Block& b = blocks[i];
        const std::size_t grown = b.size * 2 + 1;
        b.data = static_cast<char*>(memory.Reallocate(b.data, grown));
        std::memset(b.data + b.size, b.fill, grown - b.size);
        b.size = grown;
    }
    for (std::size_t i = 1; i < blocks.size(); i += 3) {
        Block& b = blocks[i];
        b.size = b.size / 2;
        b.data = static_cast<char*>(memory.Reallocate(b.data, b.size));
    }
    for (const Block& b : blocks) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.data) % alignof(std::max_align_t), 0u);
        EXPECT_TRUE(Holds(b)) << b.size;
    }
    for (const Block& b : blocks) memory.Release(b.data);
    memory.Release(nullptr);
}

// The last block grows where it stands; growing an earlier one moves it
// with its bytes, and the block after it is left alone.
TEST(ParserMemory, GrowingKeepsTheBytesWhereverTheBlockEndsUp) {
    xml::ParserMemory memory;
    Block first = Make(memory, 40, 'x');
    Block second = Make(memory, 40, 'y');
    second.data = static_cast<char*>(memory.Reallocate(second.data, 400));
    std::memset(second.data + 40, 'y', 360);
    second.size = 400;
    first.data = static_cast<char*>(memory.Reallocate(first.data, 300));
    std::memset(first.data + 40, 'x', 260);
    first.size = 300;
    Block third = Make(memory, 10, 'z');
    EXPECT_TRUE(Holds(first));
    EXPECT_TRUE(Holds(second));
    EXPECT_TRUE(Holds(third));
    Block fromNothing{static_cast<char*>(memory.Reallocate(nullptr, 8)), 8, 'w'};
    std::memset(fromNothing.data, 'w', 8);
    EXPECT_TRUE(Holds(fromNothing));
    for (const Block& b : {first, second, third, fromNothing}) memory.Release(b.data);
}

#ifdef HELLO_PARSER_MEMORY_POISONED
// Under the sanitizer the piece is no blind spot: a write past a block, or
// into a block already given back, is caught as it would be on the heap.
TEST(ParserMemoryDeathTest, OverrunsAndLateWritesAreCaughtUnderTheSanitizer) {
    xml::ParserMemory memory;
    volatile char* block = static_cast<char*>(memory.Allocate(24));
    block[23] = 'x';
    EXPECT_DEATH(block[24] = 'x', "use-after-poison");
    volatile char* released = static_cast<char*>(memory.Allocate(8));
    memory.Release(const_cast<char*>(released));
    EXPECT_DEATH(released[0] = 'x', "use-after-poison");
}
#endif

}  // namespace

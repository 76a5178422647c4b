#include "xml/Arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Many small pieces, large ones among them, each keeping its bytes and its
// alignment while the arena grows block by block (the sanitizer build sees
// any piece that overlaps another or outlives its block).
TEST(Arena, PiecesOfEverySizeKeepTheirBytesAndAlignment) {
    xml::Arena arena;
    std::vector<std::pair<std::string_view, std::string>> pieces;
    for (std::size_t i = 0; i < 3000; ++i) {
        const std::size_t size = i % 97 == 0 ? 5000 + i * 50 : i % 13;
        const std::string text(size, static_cast<char>('a' + i % 26));
        pieces.emplace_back(arena.Copy(text), text);
        auto* aligned = static_cast<std::uint64_t*>(arena.Allocate(sizeof(std::uint64_t), alignof(std::uint64_t)));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % alignof(std::uint64_t), 0u);
        *aligned = i;
    }
    for (const auto& [kept, expected] : pieces) ASSERT_EQ(kept, expected);
}

// Padding for a wider alignment may reach past the end of the block being
// filled: the piece then goes to the next block, whatever the filling.
TEST(Arena, AlignedPiecesNeverPassTheirBlocksEnd) {
    for (std::size_t fill = 0; fill < 128; ++fill) {
        xml::Arena arena;
        arena.Copy("x");
        for (int i = 0; i < 9; ++i) arena.Copy(std::string(100, 'p'));
        arena.Copy(std::string(fill, 'f'));
        auto* wide = static_cast<char*>(arena.Allocate(16, 16));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 16, 0u);
        std::memset(wide, 'w', 16);
    }
}

// Text appended piece by piece grows where it stands while it is the last
// piece taken; once something else was taken, it is copied whole, and the
// first text stays as it was.
TEST(Arena, ConcatenateGrowsTheLastPieceInPlaceAndCopiesAnyOther) {
    xml::Arena arena;
    std::string_view text = arena.Copy("ab");
    const char* start = text.data();
    text = arena.Concatenate(text, "cd");
    text = arena.Concatenate(text, "");
    EXPECT_EQ(text, "abcd");
    EXPECT_EQ(text.data(), start);
    const std::string_view other = arena.Copy("xy");
    const std::string_view longer = arena.Concatenate(text, "ef");
    EXPECT_EQ(longer, "abcdef");
    EXPECT_NE(longer.data(), start);
    EXPECT_EQ(text, "abcd");
    EXPECT_EQ(other, "xy");
    EXPECT_EQ(arena.Concatenate({}, "z"), "z");
    // A piece too large for the block it would follow takes one of its own.
    const std::string large(100000, 'L');
    EXPECT_EQ(arena.Concatenate(arena.Copy("head"), large), "head" + large);
}

}  // namespace

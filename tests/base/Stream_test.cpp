#include "base/Stream.h"
#include "base/Component.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(ByteBuffer, ReadsFromPositionAndWritesOver) {
    base::ByteBuffer stream("hello world");
    char buffer[8];
    EXPECT_EQ(stream.Read(buffer, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(stream.Position(), 5);
    EXPECT_EQ(stream.Read(buffer, 8), 6u);
    EXPECT_EQ(stream.Read(buffer, 8), 0u);  // at the end

    // Position 6 is the 'w': six bytes replace the five of "world", so the size grows from 11 to
    // 12.
    stream.SetPosition(6);
    stream.Write("there!");
    EXPECT_EQ(stream.Bytes(), "hello there!");
    EXPECT_EQ(stream.Size(), 12);

    stream.SetPosition(20);  // past the end: reads nothing, a write pads
    EXPECT_EQ(stream.Read(buffer, 8), 0u);
    stream.Write("x");
    // Bytes 12 to 19 are padding and the "x" lands at 20.
    EXPECT_EQ(stream.Size(), 21);
    stream.SetPosition(-3);
    EXPECT_EQ(stream.Position(), 0);
}

// A written answer is held where it was written and sent from there; a
// buffer that must be edited afterwards copies it first, and a write of its
// own bytes survives the copy.
TEST(ByteBuffer, HoldsABlockWithoutCopyingIt) {
    char* block = static_cast<char*>(std::malloc(5));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "hello", 5);
    base::ByteBuffer stream;
    stream.Hold(base::HeapBytes(block, 5));
    EXPECT_EQ(stream.View().data(), block);
    EXPECT_EQ(stream.Size(), 5);
    char buffer[8];
    EXPECT_EQ(stream.Read(buffer, 8), 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");

    stream.Write(stream.View().substr(1, 3));
    EXPECT_EQ(stream.View(), "helloell");
    EXPECT_EQ(stream.Bytes(), "helloell");
}

TEST(TComponent, NameAndOwner) {
    base::TComponent owner("Owner1");
    base::TComponent part("Part1");
    EXPECT_EQ(part.Owner(), nullptr);
    part.SetOwner(&owner);
    EXPECT_EQ(part.Owner(), &owner);
    part.SetName("Part2");
    EXPECT_EQ(part.Name(), "Part2");
}

}  // namespace

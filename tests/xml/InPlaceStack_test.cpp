#include "xml/InPlaceStack.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

std::string Text(const xml::InPlaceStack<char, 4>& stack) { return std::string(stack.data(), stack.size()); }

// Past its room in place, the stack moves to the heap and keeps every entry
// in order; what it appends may come from itself, even as it moves.
TEST(InPlaceStack, GrowsPastItsRoomKeepingEntriesAndTakesItsOwnEntriesAsInput) {
    xml::InPlaceStack<char, 4> stack;
    const std::string_view abc = "abc";
    stack.append(abc.data(), abc.size());
    EXPECT_EQ(Text(stack), "abc");
    stack.append(stack.data(), stack.size());  // 6 entries: past the room in place
    EXPECT_EQ(Text(stack), "abcabc");
    stack.push_back(stack[1]);
    stack.append(stack.data(), stack.size());  // moves again, from its own heap room
    EXPECT_EQ(Text(stack), "abcabcbabcabcb");
    stack.resize(2);
    stack.resize(10);  // never grows
    EXPECT_EQ(Text(stack), "ab");
    stack.pop_back();
    stack.append(nullptr, 0);
    EXPECT_EQ(Text(stack), "a");
    stack.clear();
    EXPECT_TRUE(stack.empty());
    for (char c = 'a'; c <= 'z'; ++c) stack.push_back(c);
    EXPECT_EQ(Text(stack), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(stack.back(), 'z');
}

}  // namespace

/*
 * Checks that HexDigitValue maps the hexadecimal digits, in either letter case, to 0 through 15
 * and gives -1 for other bytes.
 */
#include "base/HexDigit.h"

#include <gtest/gtest.h>

namespace {

TEST(HexDigitValue, DigitsAndBothLetterCasesOnly) {
    const char* digits = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(base::HexDigitValue(digits[i]), i) << digits[i];
        if (i >= 10) {
            // Capitals lie 32 below small letters in ASCII: 'a' (97) becomes 'A' (65).
            EXPECT_EQ(base::HexDigitValue(static_cast<char>(digits[i] - 32)), i) << digits[i];
        }
    }
    // The neighbours of each range, and bytes above 0x7F.
    for (char c : {'/', ':', '@', 'G', '`', 'g', ' ', '\0', '\xC1', '\xE1'})
        EXPECT_EQ(base::HexDigitValue(c), -1) << static_cast<int>(c);
}

}  // namespace

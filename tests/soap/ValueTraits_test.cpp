#include "soap/ValueTraits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/Exception.h"

namespace {

soap::CallValue Text(const char* text) { return soap::CallValue(std::string(text)); }

// Integers read the converter's canonical text quickly and any other text
// as before: whitespace and "+" allowed, an absent value 0, anything else
// or out of range refused.
TEST(ValueTraitsTest, IntegersReadEveryTextTheyReadBefore) {
    using Int = soap::ValueTraits<std::int32_t>;
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"0", 0},
        {"-0", 0},
        {"7", 7},
        {"123456789", 123456789},
        {"-123456789", -123456789},
        {"1234567890", 1234567890},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"+5", 5},
        {" 12 ", 12},
        {"000000000042", 42},
    };
    for (const Case& c : cases) EXPECT_EQ(Int::FromValue(Text(c.text)), c.value) << c.text;
    EXPECT_EQ(Int::FromValue(soap::CallValue{}), 0);
    for (const char* text : {"2147483648", "-2147483649", "12a", "-", "1-2", "--1", "1.5", "\xD9\xA1"})
        EXPECT_THROW(Int::FromValue(Text(text)), base::EConvertError) << text;
}

}  // namespace

#include "soap/XSNumbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "base/Text.h"
#include "soap/SOAPDomConvertError.h"

namespace {

// The fault a bad value gives, as UTF-8.
template <class F>
std::string FaultOf(F&& parse) {
    try {
        parse();
    } catch (const soap::ESOAPDomConvertError& e) {
        // The message is in Windows-1252 while the expected literals here are UTF-8, so without
        // the conversion "Requête" would never match.
        return base::Cp1252ToUtf8(e.Message());
    }
    // A parser that wrongly accepts its text yields this string, which contains none of the
    // expected pieces, so the check fails. Any other exception type passes through to the test
    // framework.
    return "(no fault)";
}

TEST(XSIntTest, ReadsEveryFormWithin32Bits) {
    // Both ends of the range matter: the magnitude 2147483648 does not fit in a signed 32-bit
    // number, so a reader that builds the magnitude first and negates it later needs more room.
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"-42", -42},
        {"+7", 7},
        {"007", 7},
        {" \t12\r\n", 12},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"-0", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(soap::ParseXSInt(c.text), c.value) << c.text;
}

TEST(XSIntTest, RefusesWhatIsNotA32BitInteger) {
    for (const char* text : {"", " ", "2147483648", "-2147483649", "99999999999999999999", "1.0", "1e3", "0x10", "12a",
                             "+", "-", "+-1", "1 2", "\xD9\xA1"})
        EXPECT_NE(FaultOf([&] { soap::ParseXSInt(text); }).find("Requête SOAP incorrecte : '"), std::string::npos)
            << text;
    EXPECT_EQ(FaultOf([] { soap::ParseXSInt("2147483648"); }),
              "Requête SOAP incorrecte : '2147483648' n'est pas une valeur xsd:int correcte");
}

TEST(XSIntTest, WritesDecimal) {
    EXPECT_EQ(soap::FormatXSInt(std::numeric_limits<std::int32_t>::min()), "-2147483648");
    EXPECT_EQ(soap::FormatXSInt(0), "0");
}

TEST(XSFloatTest, ReadsSpecialAndOrdinaryValues) {
    struct Case {
        const char* text;
        float value;
    } cases[] = {
        {"1.5", 1.5f},
        {"-1.5", -1.5f},
        {"+1.5", 1.5f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"1e3", 1000.0f},
        {"1E-2", 0.01f},
        {"3.4028235E38", std::numeric_limits<float>::max()},
        {"1.4E-45", std::numeric_limits<float>::denorm_min()},
        {"0e-60", 0.0f},
        {"INF", INFINITY},
        {"+INF", INFINITY},
        {"-INF", -INFINITY},
        {" 2.25 ", 2.25f},
    };
    for (const Case& c : cases) EXPECT_EQ(soap::ParseXSFloat(c.text), c.value) << c.text;
    for (const char* nan : {"NaN", "NAN", "nan"}) EXPECT_TRUE(std::isnan(soap::ParseXSFloat(nan))) << nan;
    for (const char* inf : {"inf", "Infinity", "+infinity"}) EXPECT_EQ(soap::ParseXSFloat(inf), INFINITY) << inf;
    for (const char* inf : {"-inf", "-Infinity"}) EXPECT_EQ(soap::ParseXSFloat(inf), -INFINITY) << inf;
    EXPECT_TRUE(std::signbit(soap::ParseXSFloat("-0")));
    EXPECT_TRUE(std::signbit(soap::ParseXSFloat("-0e-60")));
}

TEST(XSFloatTest, RefusesTextsAndValuesBeyondRange) {
    for (const char* text : {"", "infinit", "+NaN", "-NaN", "1e39", "-3.5e38", "1,5", "e5", "1e", "1.5f", "0x1p3",
                             "--1", "1e+", "1.2.3", "1e-60", "-1e-46"})
        EXPECT_NE(FaultOf([&] { soap::ParseXSFloat(text); }).find("n'est pas une valeur xsd:float correcte"),
                  std::string::npos)
            << text;
    EXPECT_NO_THROW(soap::ParseXSDouble("1e39"));
    EXPECT_NE(FaultOf([] { soap::ParseXSDouble("1e309"); }).find("xsd:double"), std::string::npos);
    EXPECT_NO_THROW(soap::ParseXSDouble("1e-60"));
    EXPECT_NE(FaultOf([] { soap::ParseXSDouble("-1e-400"); }).find("xsd:double"), std::string::npos);
    // A long mantissa of an ordinary value is no overflow.
    EXPECT_EQ(soap::ParseXSDouble("0.000000000000000000000000000000000000000000000000000000000000000001e66"), 1.0);
    EXPECT_NE(FaultOf([] { soap::ParseXSDouble("1000000000000000000000e300"); }).find("xsd:double"), std::string::npos);
}

TEST(XSFloatTest, WritesTheShortestFormThatReadsBack) {
    // Shortest means the fewest digits that still read back as the same float. The smallest
    // denormal is about 1.4e-45, yet "1e-45" is enough, because no other float lies nearer to it.
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {1.5f, "1.5"},
        {0.1f, "0.1"},
        {-0.0f, "-0"},
        {0.0f, "0"},
        {INFINITY, "INF"},
        {-INFINITY, "-INF"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {16777216.0f, "16777216"},
    };
    for (const Case& c : cases) EXPECT_EQ(soap::FormatXSFloat(c.value), c.text) << c.text;
    EXPECT_EQ(soap::FormatXSDouble(0.1), "0.1");
    EXPECT_EQ(soap::FormatXSDouble(-0.0), "-0");
}

TEST(XSFloatTest, EveryWrittenValueReadsBackExactly) {
    // A spread of bit patterns, denormals and extremes included.
    for (std::uint64_t step = 0; step <= 0xFFFFFFFFu; step += 0x000F0F0Fu) {
        const auto bits = static_cast<std::uint32_t>(step);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        // All NaN patterns are written as the one text "NaN", so their bits cannot be expected
        // back.
        if (std::isnan(value)) continue;
        const float back = soap::ParseXSFloat(soap::FormatXSFloat(value));
        // Comparing the bits also catches a zero that returns with the wrong sign, which == would
        // hide.
        EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << soap::FormatXSFloat(value);
    }
    for (double value : {0.1, 1.0 / 3, 5e-324, 1.7976931348623157e308, -2.2250738585072014e-308}) {
        EXPECT_EQ(soap::ParseXSDouble(soap::FormatXSDouble(value)), value);
    }
}

// Floats of few binary places ("12.25", "1024") and short decimal texts have
// a quick road of their own; its answers are the general algorithm's, the
// shortest form and the correctly rounded value, on either side of where it
// gives way (a spacing of floats finer than the last decimal place, plain
// form longer than exponent form, more digits than the type holds exactly).
TEST(XSFloatTest, ShortValuesAreWrittenAndReadAsTheGeneralAlgorithmDoes) {
    auto general = [](auto value) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    };
    for (int places = 0; places <= 14; ++places) {
        for (std::uint32_t k = 1; k < (1u << 24); k += k < 4096 ? 1 : 997) {
            for (float sign : {1.0f, -1.0f}) {
                const float value = sign * std::ldexp(static_cast<float>(k), -places);
                const std::string text = soap::FormatXSFloat(value);
                ASSERT_EQ(text, general(value)) << k << " / 2^" << places;
                float read = 0;
                std::from_chars(text.data(), text.data() + text.size(), read);
                ASSERT_EQ(soap::ParseXSFloat(text), read) << text;
                double readDouble = 0;
                std::from_chars(text.data(), text.data() + text.size(), readDouble);
                ASSERT_EQ(soap::ParseXSDouble(text), readDouble) << text;
            }
        }
    }
    for (const char* text : {"16777215", "16777217", "0.1", "0.3", "1.0000001", "9999999.5", "0.0000000001",
                             "0.00000000001", "123456789", "9007199254740993", "1.00000000000000000001", "000000001.5",
                             "-0.000", "5.", ".5", "+.5", "100000", "120000", "1.7976931348623157"}) {
        float read = 0;
        std::string_view digits = text[0] == '+' ? text + 1 : text;
        std::from_chars(digits.data(), digits.data() + digits.size(), read);
        EXPECT_EQ(soap::ParseXSFloat(text), read) << text;
        EXPECT_EQ(std::signbit(soap::ParseXSFloat(text)), std::signbit(read)) << text;
        double readDouble = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), readDouble);
        EXPECT_EQ(soap::ParseXSDouble(text), readDouble) << text;
    }
    for (float value : {1e5f, 1.2e5f, 1e6f, 1234567.0f, 0.015625f, 0.0078125f, 1.0f / 3, 16777215.0f, 8388607.5f})
        EXPECT_EQ(soap::FormatXSFloat(value), general(value)) << value;
}

TEST(XSDecimalTest, KeepsEveryDigitInPlainForm) {
    // The value stays a text, so 41 digits survive where a double holds about 17. Leading zeros
    // and a plus sign go, trailing zeros stay, and a zero loses its minus: "-0.0" becomes "0.0".
    struct Case {
        const char* text;
        const char* value;
    } cases[] = {
        {"123.456", "123.456"},
        {"+1.50", "1.50"},
        {"-0.0", "0.0"},
        {"-0", "0"},
        {"007", "7"},
        {".5", "0.5"},
        {"-.5", "-0.5"},
        {"5.", "5"},
        {"000", "0"},
        {"12345678901234567890.123456789012345678901", "12345678901234567890.123456789012345678901"},
        {" 1 ", "1"},
        {"-12.00", "-12.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(soap::ParseXSDecimal(c.text), c.value) << c.text;
    for (const char* text : {"", ".", "1e5", "INF", "NaN", "1.2.3", "--1", "1,5", "+", "0x1"})
        EXPECT_NE(FaultOf([&] { soap::ParseXSDecimal(text); }).find("xsd:decimal"), std::string::npos) << text;
}

TEST(XSBooleanTest, ReadsFourSpellingsAndWritesTwo) {
    EXPECT_TRUE(soap::ParseXSBoolean("true"));
    EXPECT_TRUE(soap::ParseXSBoolean("1"));
    EXPECT_TRUE(soap::ParseXSBoolean(" true\n"));
    EXPECT_FALSE(soap::ParseXSBoolean("false"));
    EXPECT_FALSE(soap::ParseXSBoolean("0"));
    // Case counts here, unlike in the float reader's NaN and INF, and "01" is refused although
    // xsd:int would read it as 1.
    for (const char* text : {"", "TRUE", "True", "yes", "2", "01", "t"})
        EXPECT_NE(FaultOf([&] { soap::ParseXSBoolean(text); }).find("xsd:boolean"), std::string::npos) << text;
    EXPECT_EQ(soap::FormatXSBoolean(true), "true");
    EXPECT_EQ(soap::FormatXSBoolean(false), "false");
}

TEST(XSValueFaultTest, ShowsTheFirstFortyCharactersOfALongValue) {
    // The cut counts characters, not bytes: 30 nines, one é of two bytes and 9 of the x make 40
    // characters in 41 bytes.
    const std::string text = std::string(30, '9') + "\xC3\xA9" + std::string(30, 'x');
    EXPECT_EQ(FaultOf([&] { soap::ParseXSInt(text); }), "Requête SOAP incorrecte : '" + std::string(30, '9') +
                                                            "\xC3\xA9" + std::string(9, 'x') +
                                                            "...' n'est pas une valeur xsd:int correcte");
}

}  // namespace

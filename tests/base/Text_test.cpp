#include "base/Text.h"
#include "base/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1252, FrenchTextLeavesAsWindows1252AndComesBack) {
    struct Case {
        const char* utf8;
        std::string ansi;
    } cases[] = {
        {"trouvée",
         "trouv\xE9"
         "e"},
        {"Caractère à chaîne", "Caract\xE8re \xE0 cha\xEEne"},
        {"simultanées dépassé",
         "simultan\xE9"
         "es d\xE9pass\xE9"},
        {"€ – “x”", "\x80 \x96 \x93x\x94"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::Utf8ToCp1252(c.utf8), c.ansi) << c.utf8;
        EXPECT_EQ(base::Cp1252ToUtf8(c.ansi), c.utf8) << c.utf8;
    }
    // Outside the code page, and malformed sequences, become '?'.
    EXPECT_EQ(base::Utf8ToCp1252("日本"), "??");
    EXPECT_EQ(base::Utf8ToCp1252("a\xC3"), "a?");
    EXPECT_EQ(base::Utf8ToCp1252("\xC0\xAF"), "??");  // overlong "/"
    // The surrogates U+D800 and U+DFFF are malformed, each byte a '?'; their
    // neighbours U+D7FF and U+E000 are characters, outside the code page.
    EXPECT_EQ(base::Utf8ToCp1252("\xED\xA0\x80|\xED\xBF\xBF"), "???|???");
    EXPECT_EQ(base::Utf8ToCp1252("\xED\x9F\xBF|\xEE\x80\x80"), "?|?");
    // Every byte is valid 8-bit text: 0x81 maps to U+0081.
    EXPECT_EQ(base::Cp1252ToUtf8("\x81"), "\xC2\x81");
    EXPECT_EQ(base::Utf8ToCp1252("\xC2\x81"), "\x81");
}

TEST(Format, PlaceholdersAsTheMessagesUseThem) {
    // A bare %s takes the argument after the last one used, so after %0:s it is number 1. A
    // missing argument leaves nothing, and a sequence Format does not know stays as written.
    struct Case {
        const char* pattern;
        std::initializer_list<std::string_view> args;
        const char* out;
    } cases[] = {
        {"%s and %d", {"a", "1"}, "a and 1"}, {"%1:s-%0:s", {"a", "b"}, "b-a"},
        {"%0:s %s", {"a", "b"}, "a b"},  // continues after the numbered one
        {"100%% (%%XX)", {}, "100% (%XX)"},   {"missing %s", {}, "missing "},
        {"trailing %", {}, "trailing %"},     {"%x %5", {"a"}, "%x %5"},
    };
    for (const Case& c : cases) EXPECT_EQ(base::Format(c.pattern, c.args), c.out) << c.pattern;
}

TEST(ParseInt64, StrictDecimal) {
    struct Case {
        const char* text;
        bool ok;
        long long value;
    } cases[] = {
        {"0", true, 0},    {"42", true, 42},  {"-5", true, -5}, {"+7", true, 7},  {"", false, 0},
        {"+", false, 0},   {"abc", false, 0}, {"1 ", false, 0}, {" 1", false, 0}, {"99999999999999999999", false, 0},
        {"1e3", false, 0},
    };
    // After a failed parse only the result is checked; what `value` then holds is left open.
    for (const Case& c : cases) {
        long long value = 0;
        EXPECT_EQ(base::ParseInt64(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(Text, CaseAndEscaping) {
    EXPECT_TRUE(base::EqualsIgnoreCase("HTTP_SoapAction", "http_soapaction"));
    // These are É and é in Windows-1252, 32 apart just as 'A' and 'a' are.
    EXPECT_FALSE(base::EqualsIgnoreCase("\xC9", "\xE9"));  // only ASCII letters fold
    EXPECT_FALSE(base::EqualsIgnoreCase("ab", "abc"));
    EXPECT_TRUE(base::StartsWithIgnoreCase("/soap/IHello", "/SOAP"));
    EXPECT_FALSE(base::StartsWithIgnoreCase("/so", "/soap"));
    EXPECT_EQ(base::HtmlEscape("<a href=\"x\">&amp;</a>'"), "&lt;a href=&quot;x&quot;&gt;&amp;amp;&lt;/a&gt;'");
    EXPECT_EQ(base::Trim("\r\n a b \t"), "a b");
}

// The escaper looks through long runs several bytes at a time: a markup
// character at any place of a run, and bytes near them (high bytes, bytes
// that differ from one by a bit), come out as a byte-by-byte escaper gives.
TEST(Text, HtmlEscapeAtEveryPlaceOfARun) {
    auto byteByByte = [](std::string_view text) {
        std::string out;
        for (char c : text) {
            switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '"': out += "&quot;"; break;
                default: out += c;
            }
        }
        return out;
    };
    for (const char* special : {"&", "<", ">", "\"", "\xA6", "'", "=", "?", "\x26\x3C", "\xBC"}) {
        for (std::size_t length : {1u, 7u, 8u, 9u, 16u, 23u, 40u}) {
            for (std::size_t at = 0; at < length; ++at) {
                std::string text(length, 'a');
                text.replace(at, 1, special);
                SCOPED_TRACE(text);
                EXPECT_EQ(base::HtmlEscape(text), byteByByte(text));
            }
        }
    }
}

TEST(Exception, KnowsItsClassName) {
    base::EResNotFound e(
        "Ressource X non trouv\xE9"
        "e");
    // Asked through the base type, the name must still be that of the class thrown.
    const base::Exception& base = e;
    EXPECT_EQ(base.ClassName(), "EResNotFound");
    EXPECT_STREQ(base.what(),
                 "Ressource X non trouv\xE9"
                 "e");
    EXPECT_EQ(base::Exception("m").ClassName(), "Exception");
}

}  // namespace

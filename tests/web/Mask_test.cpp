/*
 * Checks path masks alone, the normalising of path settings, and a cache that hands out compiled
 * masks by their text. The mask and path cases are tables run through one loop, with the failing
 * row's text in the output. Expected error messages are converted to Windows-1252, because the
 * exception carries that encoding.
 */
#include "web/Mask.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Text.h"

namespace {

using web::TMask;

// The mask has to cover the text from end to end, so "/" rejects "//" and "/soap*" rejects
// "/x/soap". A star may stand for nothing, which is why "*" accepts the empty text.
TEST(TMask, MatchesWholeTextWithStarAndAsciiCase) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {"/", "/", true},
        {"/", "", false},
        {"/", "//", false},
        {"/", "/x", false},
        {"/soap*", "/soap", true},
        {"/soap*", "/SOAP/IHello", true},
        {"/soap*", "/soapbox", true},
        {"/soap*", "/Soap", true},
        {"/soap*", "/soa", false},
        {"/soap*", "/x/soap", false},
        {"/soap*", "", false},
        {"/wsdl*", "/Wsdl/IHello", true},
        {"/wsdl*", "/wsd", false},
        {"*", "", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*.wsil", "/inspection.WSIL", true},
        // Only ASCII letters fold: é (0xE9) and É (0xC9) stay distinct.
        {"/caf\xE9", "/CAF\xE9", true},
        {"/caf\xE9", "/caf\xC9", false},
        // Not URL-decoded: an escape is just three characters.
        {"/soap*", "/%73oap", false},
        {"/a?c", "/abc", true},
        {"/a?c", "/ac", false},
        {"/[a-c]x", "/Bx", true},
        {"/[a-c]x", "/dx", false},
        {"/[!a-c]x", "/dx", true},
    };
    for (const Case& c : cases) EXPECT_EQ(TMask(c.pattern).Matches(c.text), c.matches) << c.pattern << " vs " << c.text;
}

// The position counts from 1 and points at the bracket that opens the faulty set: in /a[bc it is
// the third character, hence (3).
TEST(TMask, InvalidPatternRaisesWithPosition) {
    struct Case {
        const char* pattern;
        std::string message;
    } cases[] = {
        {"/a[bc", base::Utf8ToCp1252("'/a[bc' est un masque incorrect à (3)")},
        {"[]", base::Utf8ToCp1252("'[]' est un masque incorrect à (1)")},
        {"/x[!]", base::Utf8ToCp1252("'/x[!]' est un masque incorrect à (3)")},
    };
    for (const Case& c : cases) {
        try {
            TMask mask(c.pattern);
            ADD_FAILURE() << "no exception for " << c.pattern;
        } catch (const web::EMaskException& e) {
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_EQ(e.ClassName(), "EMaskException");
        }
    }
    // The message leaves as Windows-1252: "à" is the single byte 0xE0.
    EXPECT_NE(cases[0].message.find("\xE0 (3)"), std::string::npos);
}

// An empty setting stays empty instead of becoming "/". In \wsdl\x the converted first backslash
// serves as the leading slash, so no second one is added.
TEST(NormalizePathInfo, BackslashesAndLeadingSlash) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""}, {"/", "/"}, {"soap*", "/soap*"}, {"\\wsdl\\x", "/wsdl/x"}, {"a\\b", "/a/b"}, {"/a/b", "/a/b"},
    };
    for (const Case& c : cases) EXPECT_EQ(web::NormalizePathInfo(c.in), c.out) << c.in;
}

TEST(MaskCache, CompilesOncePerTextAndRetriesAfterAFault) {
    web::MaskCache cache;
    // The address is kept because equal matching results could not tell a reused mask from a
    // recompiled one.
    const web::TMask* first = &cache.For("/a*");
    EXPECT_EQ(&cache.For("/a*"), first);  // the same text: the same mask
    EXPECT_TRUE(cache.CompiledFrom("/a*"));
    EXPECT_FALSE(cache.CompiledFrom("/b*"));
    EXPECT_TRUE(cache.For("/b*").Matches("/B"));
    EXPECT_THROW(cache.For("/c["), web::EMaskException);
    EXPECT_THROW(cache.For("/c["), web::EMaskException);  // a fault is not cached
    EXPECT_TRUE(cache.For("/a*").Matches("/abc"));
}

}  // namespace

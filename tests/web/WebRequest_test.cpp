/*
 * Checks how a request turns its query string into decoded entries, looks them up by name, and
 * reads integer fields. The entry list is built on first use, and whichever call builds it decides
 * whether a faulty escape is raised or swallowed. Each case therefore takes a new FakeRequest, as
 * an earlier call would change what a later one reports.
 */
#include "web/WebRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Text.h"
#include "support/FakeWeb.h"
#include "web/WebException.h"

namespace {

using testsupport::FakeRequest;

// Entries are cut at "&" and line breaks, but not inside double quotes, and empty ones are
// dropped. Decoding turns "+" into a space and "%%" into one percent sign.
TEST(QueryFields, CutDecodeAndLookUp) {
    struct Case {
        const char* query;
        std::vector<std::string> entries;
    } cases[] = {
        {"", {}},
        {"intf=IHello&types=1", {"intf=IHello", "types=1"}},
        {"a=b+c&d=%41%62%%", {"a=b c", "d=Ab%"}},
        {"&&a=1&&", {"a=1"}},
        {"a=1\r\nb=2\nc=3", {"a=1", "b=2", "c=3"}},
        {"a=\"x&y\"&b=2", {"a=\"x&y\"", "b=2"}},
        {"n%3Dv=w", {"n=v=w"}},
    };
    for (const Case& c : cases) {
        FakeRequest request;
        request.SetQuery(c.query);
        EXPECT_EQ(request.QueryFields(), c.entries) << c.query;
    }

    FakeRequest request;
    // Two entries differ only in the case of their name, and the lookup returns the first. An
    // entry without "=" reads as empty, just like a missing one. For n%3Dv=w the decoded text
    // n=v=w is split at its first "=", giving the name n and the value v=w.
    request.SetQuery("intf=IHello&Intf=Other&flag&types=&n%3Dv=w");
    struct Lookup {
        const char* name;
        const char* value;
    } lookups[] = {
        {"intf", "IHello"}, {"INTF", "IHello"}, {"types", ""}, {"flag", ""}, {"missing", ""}, {"n", "v=w"},
    };
    for (const Lookup& l : lookups) EXPECT_EQ(request.QueryField(l.name), l.value) << l.name;
}

// Positions count from 1 within the entry, not the whole query: in types=%G1 the percent sign is
// the seventh character, wherever the entry stands. Parsing stops at the fault, so a=1&b=%4&c=3
// keeps a=1 and loses c=3.
TEST(QueryFields, FaultyEscapeRaisesOnceAndKeepsEarlierEntries) {
    struct Case {
        const char* query;
        bool convertError;  // else EWebException
        std::string message;
        std::vector<std::string> kept;
    } cases[] = {
        {"intf=IHello&types=%G1",
         true,
         base::Utf8ToCp1252("Caractère incorrect codé dans l'URL (%G1) à la position 7"),
         {"intf=IHello"}},
        {"types=%G1&intf=IHello",
         true,
         base::Utf8ToCp1252("Caractère incorrect codé dans l'URL (%G1) à la position 7"),
         {}},
        {"intf=IHello&x=%4",
         false,
         base::Utf8ToCp1252("Erreur lors du décodage du style d'URL (%XX) chaîne encodée en position 3"),
         {"intf=IHello"}},
        {"%",
         false,
         base::Utf8ToCp1252("Erreur lors du décodage du style d'URL (%XX) chaîne encodée en position 1"),
         {}},
        {"a=1&b=%4&c=3",
         false,
         base::Utf8ToCp1252("Erreur lors du décodage du style d'URL (%XX) chaîne encodée en position 3"),
         {"a=1"}},
        {"a=%4Z", true, base::Utf8ToCp1252("Caractère incorrect codé dans l'URL (%4Z) à la position 3"), {}},
    };
    for (const Case& c : cases) {
        FakeRequest request;
        request.SetQuery(c.query);
        try {
            // The name asked for does not matter: the first lookup parses the whole query, so it
            // raises even where intf itself is sound.
            request.QueryField("intf");
            ADD_FAILURE() << "no exception for " << c.query;
        } catch (const base::EConvertError& e) {
            EXPECT_TRUE(c.convertError) << c.query;
            EXPECT_EQ(e.Message(), c.message);
        } catch (const web::EWebException& e) {
            EXPECT_FALSE(c.convertError) << c.query;
            EXPECT_EQ(e.Message(), c.message);
        }
        // The list stays in use: later lookups read it and raise nothing.
        EXPECT_NO_THROW(request.QueryField("intf")) << c.query;
        EXPECT_EQ(request.QueryFields(), c.kept) << c.query;
    }
}

// QueryFields builds the list without raising, and the later lookup finds it built, so the faulty
// entry simply reads as empty.
TEST(QueryFields, ListingFirstSwallowsTheError) {
    FakeRequest request;
    request.SetQuery("intf=IHello&types=%G1");
    EXPECT_EQ(request.QueryFields(), std::vector<std::string>{"intf=IHello"});
    EXPECT_EQ(request.QueryField("types"), "");
}

// The whole text has to be a number, so "12x" and " 12" both give -1. The last row needs more than
// 32 bits.
TEST(TWebRequest, IntegerFieldIsMinusOneWhenEmptyOrNotANumber) {
    struct Case {
        const char* text;
        long long value;
    } cases[] = {{"", -1}, {"abc", -1},    {"12x", -1}, {" 12", -1},
                 {"0", 0}, {"8080", 8080}, {"-5", -5},  {"1000000000000", 1000000000000LL}};
    for (const Case& c : cases) {
        FakeRequest request({{web::RequestField::ServerPort, c.text}});
        EXPECT_EQ(request.ServerPort(), c.value) << c.text;
    }
}

}  // namespace

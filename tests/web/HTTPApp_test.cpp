/*
 * Tests the parts of the web layer that do not depend on CGI: path masks, dispatch settings, query
 * parsing and the state of a response. FakeRequest serves fields from a map and FakeResponse sends
 * nothing, so the logic under test is that of the base classes. The query tests also fix an order:
 * the entry list is built on the first access and kept, so whether a faulty escape raises depends
 * on which call comes first.
 */
#include "web/HTTPApp.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using web::TMask;

// A request over a fixed field table, so the base class's own logic (query
// fields, integer fields) is tested without the CGI name rule.
class FakeRequest : public web::TWebRequest {
public:
    explicit FakeRequest(std::map<int, std::string> fields = {}) : m_fields(std::move(fields)) {}
    // A field that was not given reads as empty, so a test cannot tell a missing field from an
    // empty one.
    std::string GetStringVariable(int index) const override {
        auto it = m_fields.find(index);
        return it == m_fields.end() ? std::string() : it->second;
    }
    std::string GetFieldByName(std::string_view) const override { return {}; }
    std::size_t ReadClient(char*, std::size_t) override { return 0; }
    // The query fields are cut from this text on first use, so it has to be set before they are
    // asked for.
    void SetQuery(std::string query) { m_fields[web::rfQuery] = std::move(query); }

private:
    std::map<int, std::string> m_fields;
};

class FakeResponse : public web::TWebResponse {
public:
    using web::TWebResponse::TWebResponse;
    void SendResponse() override {}
};

// ------------------------------------------------------------------ masks

TEST(TMask, MatchesWholeTextWithStarAndAsciiCase) {
    // A star may stand for nothing, so "/soap*" takes "/soap", but the mask must cover the text
    // from its first character, so "/x/soap" fails. Case is ignored inside a set too: "/Bx" fits
    // "/[a-c]x".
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
    for (const Case& c : cases)
        EXPECT_EQ(TMask(c.pattern).Matches(c.text), c.matches) << c.pattern << " vs " << c.text;
}

TEST(TMask, InvalidPatternRaisesWithPosition) {
    // The number in the message is the place of the opening bracket counted from 1: in "/a[bc" it
    // is the third character. A set with no closing bracket and an empty set, plain or negated,
    // are both refused.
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
            // The pattern is checked on construction, so a bad mask fails before it is matched
            // against anything.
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

TEST(NormalizePathInfo, BackslashesAndLeadingSlash) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""}, {"/", "/"}, {"soap*", "/soap*"}, {"\\wsdl\\x", "/wsdl/x"}, {"a\\b", "/a/b"}, {"/a/b", "/a/b"},
    };
    // Backslashes are turned before the leading slash is looked for, as "\wsdl\x" gets no second
    // one. An empty path stays empty and does not become "/".
    for (const Case& c : cases) EXPECT_EQ(web::NormalizePathInfo(c.in), c.out) << c.in;
}

TEST(TWebDispatch, CompilesNormalisedSettingOrOwnerName) {
    base::TComponent owner("Publisher1");
    web::TWebDispatch dispatch(owner, web::mtPost, "soap*");
    EXPECT_EQ(dispatch.PathInfo(), "soap*");  // untouched until compiled
    // Asking for the mask is what compiles it and writes the normalised path back into the
    // setting.
    EXPECT_TRUE(dispatch.Mask().Matches("/SOAP/IHello"));
    EXPECT_EQ(dispatch.PathInfo(), "/soap*");
    EXPECT_EQ(dispatch.Mask().Pattern(), "/soap*");

    dispatch.SetPathInfo("wsdl*");  // a new setting is compiled afresh
    EXPECT_TRUE(dispatch.Mask().Matches("/wsdl"));
    EXPECT_FALSE(dispatch.Mask().Matches("/soap"));

    // An empty setting falls back to the owner's name with a slash in front. The stored path keeps
    // the capital P, while the mask still matches in lower case.
    dispatch.SetPathInfo("");
    EXPECT_TRUE(dispatch.Mask().Matches("/publisher1"));
    EXPECT_EQ(dispatch.PathInfo(), "/Publisher1");
    EXPECT_EQ(dispatch.MethodType(), web::mtPost);
    EXPECT_TRUE(dispatch.Enabled());
}

TEST(MethodMatches, AnyAcceptsAllOtherwiseEqual) {
    using namespace web;
    // The rule is one-sided: a setting of mtAny takes any request, but a request of mtAny fits
    // only that setting.
    const TMethodType all[] = {mtAny, mtGet, mtPut, mtPost, mtHead};
    for (TMethodType setting : all)
        for (TMethodType request : all)
            EXPECT_EQ(MethodMatches(setting, request), setting == mtAny || setting == request)
                << setting << " " << request;
}

// ----------------------------------------------------------- query fields

TEST(QueryFields, CutDecodeAndLookUp) {
    // Entries are cut first and decoded afterwards, and empty ones are dropped. A quoted part
    // keeps its "&", CR and LF separate like "&", "+" becomes a space and "%%" a single percent
    // sign.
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
    // The first entry with the name wins, whatever its case. "flag" without "=" reads as empty,
    // just like a missing name. As decoding comes before the split at the first "=", "n%3Dv=w" is
    // the name "n" with the value "v=w".
    request.SetQuery("intf=IHello&Intf=Other&flag&types=&n%3Dv=w");
    struct Lookup {
        const char* name;
        const char* value;
    } lookups[] = {
        {"intf", "IHello"}, {"INTF", "IHello"}, {"types", ""}, {"flag", ""}, {"missing", ""}, {"n", "v=w"},
    };
    for (const Lookup& l : lookups) EXPECT_EQ(request.QueryField(l.name), l.value) << l.name;
}

TEST(QueryFields, FaultyEscapeRaisesOnceAndKeepsEarlierEntries) {
    struct Case {
        const char* query;
        // Two characters that are not both hex digits, as in %G1, give EConvertError; an escape
        // cut short by the end of its entry gives EWebException. The position counts from 1 within
        // the entry, not the query: the percent sign in "types=%G1" is at 7 even after
        // "intf=IHello&".
        bool convertError;  // else EWebException
        std::string message;
        std::vector<std::string> kept;
    } cases[] = {
        {"intf=IHello&types=%G1", true, base::Utf8ToCp1252("Caractère incorrect codé dans l'URL (%G1) à la position 7"),
         {"intf=IHello"}},
        {"types=%G1&intf=IHello", true, base::Utf8ToCp1252("Caractère incorrect codé dans l'URL (%G1) à la position 7"), {}},
        {"intf=IHello&x=%4", false,
         base::Utf8ToCp1252("Erreur lors du décodage du style d'URL (%XX) chaîne encodée en position 3"), {"intf=IHello"}},
        {"%", false, base::Utf8ToCp1252("Erreur lors du décodage du style d'URL (%XX) chaîne encodée en position 1"), {}},
        {"a=1&b=%4&c=3", false,
         base::Utf8ToCp1252("Erreur lors du décodage du style d'URL (%XX) chaîne encodée en position 3"), {"a=1"}},
        {"a=%4Z", true, base::Utf8ToCp1252("Caractère incorrect codé dans l'URL (%4Z) à la position 3"), {}},
    };
    for (const Case& c : cases) {
        FakeRequest request;
        request.SetQuery(c.query);
        try {
            // The lookup raises even when "intf" stands before the fault, because the first lookup
            // parses the whole query. Parsing ends at the fault, so "c=3" after a bad "b=%4" is
            // not kept.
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

TEST(QueryFields, ListingFirstSwallowsTheError) {
    FakeRequest request;
    request.SetQuery("intf=IHello&types=%G1");
    // This call builds the list and drops the error, so the lookup after it finds a finished list
    // and has nothing to raise.
    EXPECT_EQ(request.QueryFields(), std::vector<std::string>{"intf=IHello"});
    EXPECT_EQ(request.QueryField("types"), "");
}

TEST(TWebRequest, IntegerFieldIsMinusOneWhenEmptyOrNotANumber) {
    struct Case {
        const char* text;
        long long value;
    } cases[] = {{"", -1}, {"abc", -1}, {"12x", -1}, {" 12", -1}, {"0", 0}, {"8080", 8080}, {"-5", -5},
                 {"1000000000000", 1000000000000LL}};
    // The whole text must be a number: a leading space or a trailing letter gives -1, while a
    // minus sign is accepted. The last case does not fit in 32 bits.
    for (const Case& c : cases) {
        FakeRequest request({{web::rfServerPort, c.text}});
        EXPECT_EQ(request.ServerPort(), c.value) << c.text;
    }
}

// --------------------------------------------------------------- response

TEST(TWebResponse, InitialState) {
    FakeRequest withProtocol({{web::rfProtocolVersion, "HTTP/1.1"}});
    FakeResponse response(withProtocol);
    EXPECT_EQ(response.StatusCode(), 200);
    EXPECT_EQ(response.ReasonString(), "OK");
    EXPECT_EQ(response.ContentType(), "text/html; charset=windows-1252");
    EXPECT_EQ(response.GetStringVariable(web::rsVersion), "");
    // -1 marks a date as not set.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(response.GetDateVariable(i), -1);
    EXPECT_EQ(response.ContentLength(), 0);
    EXPECT_FALSE(response.Sent());

    FakeRequest withoutProtocol;
    EXPECT_EQ(FakeResponse(withoutProtocol).GetStringVariable(web::rsVersion), "1.0");
}

TEST(TWebResponse, StatusCodeSetsReasonFromTable) {
    struct Case {
        int code;
        const char* reason;
    } cases[] = {
        {100, "Continue"}, {204, "No Content"}, {302, "Moved Temporarily"}, {403, "Forbidden"},
        {406, "None Acceptable"}, {412, "Unless True"}, {500, "Internal Server Error"},
        {504, "Gateway Timeout"}, {299, ""}, {418, ""}, {0, ""}, {-1, ""},
    };
    FakeRequest request;
    for (const Case& c : cases) {
        // A fresh response for each case, since setting the code it already has leaves the reason
        // alone. A code missing from the table is stored all the same, with an empty reason.
        FakeResponse response(request);
        response.SetStatusCode(c.code);
        EXPECT_EQ(response.StatusCode(), c.code);
        EXPECT_EQ(response.ReasonString(), c.reason) << c.code;
    }
    // Setting the same code again keeps a reason set by hand.
    FakeResponse response(request);
    response.SetStringVariable(web::rsReasonString, "Fine");
    response.SetStatusCode(200);
    EXPECT_EQ(response.ReasonString(), "Fine");
}

TEST(TWebResponse, ContentLengthFollowsContentOrStream) {
    FakeRequest request;
    FakeResponse response(request);
    response.SetContent("hello");
    EXPECT_EQ(response.ContentLength(), 5);

    response.SetContentStream(std::make_unique<base::ByteBuffer>(std::string(10000, 'x')));
    EXPECT_EQ(response.ContentLength(), 10000);
    response.SetContent("ab");  // the stream wins while present
    EXPECT_EQ(response.ContentLength(), 10000);

    // Passing null removes the stream and brings back the text "ab", which was stored while the
    // stream hid it; hence the length of 2.
    response.SetContentStream(nullptr);
    EXPECT_EQ(response.ContentLength(), 2);
    EXPECT_EQ(response.ContentStream(), nullptr);
}

}  // namespace

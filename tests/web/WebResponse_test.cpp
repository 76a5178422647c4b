/*
 * Checks what a response reports before anything is set on it, how its reason text follows its
 * status code, and where its length comes from. The tests build a FakeRequest first and a
 * FakeResponse on it, since the response reads the request when it sets its first version field.
 */
#include "web/WebResponse.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/FakeWeb.h"

namespace {

using testsupport::FakeRequest;
using testsupport::FakeResponse;

TEST(TWebResponse, InitialState) {
    // The request's protocol version decides the field: with "HTTP/1.1" given it starts empty, and
    // with none given it starts as "1.0".
    FakeRequest withProtocol({{web::RequestField::ProtocolVersion, "HTTP/1.1"}});
    FakeResponse response(withProtocol);
    EXPECT_EQ(response.StatusCode(), 200);
    EXPECT_EQ(response.ReasonString(), "OK");
    EXPECT_EQ(response.ContentType(), "text/html; charset=windows-1252");
    EXPECT_EQ(response.Field(web::ResponseField::Version), "");
    for (web::ResponseDate date :
         {web::ResponseDate::Date, web::ResponseDate::Expires, web::ResponseDate::LastModified})
        EXPECT_EQ(response.DateField(date), -1);
    EXPECT_EQ(response.ContentLength(), 0);
    EXPECT_FALSE(response.Sent());

    FakeRequest withoutProtocol;
    EXPECT_EQ(FakeResponse(withoutProtocol).Field(web::ResponseField::Version), "1.0");
}

TEST(TWebResponse, StatusCodeSetsReasonFromTable) {
    struct Case {
        int code;
        const char* reason;
    } cases[] = {
        {100, "Continue"},
        {204, "No Content"},
        {302, "Moved Temporarily"},
        {403, "Forbidden"},
        {406, "None Acceptable"},
        {412, "Unless True"},
        {500, "Internal Server Error"},
        {504, "Gateway Timeout"},
        {299, ""},
        {418, ""},
        {0, ""},
        {-1, ""},
    };
    FakeRequest request;
    for (const Case& c : cases) {
        // A new response for each row starts at 200, a code the table leaves out, so each call is
        // a real change and no reason carries over.
        FakeResponse response(request);
        response.SetStatusCode(c.code);
        EXPECT_EQ(response.StatusCode(), c.code);
        // An unlisted code such as 299 or -1 is stored as given, but its reason becomes empty
        // instead of staying "OK".
        EXPECT_EQ(response.ReasonString(), c.reason) << c.code;
    }
    // Setting the same code again keeps a reason set by hand.
    FakeResponse response(request);
    response.SetField(web::ResponseField::ReasonString, "Fine");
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

    // Dropping the stream uncovers the content set while it was present: "ab" gives 2, not the 5
    // of "hello".
    response.SetContentStream(nullptr);
    EXPECT_EQ(response.ContentLength(), 2);
    EXPECT_EQ(response.ContentStream(), nullptr);
}

}  // namespace

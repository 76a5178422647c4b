/*
 * Checks how the script's base URL is built from the server port, the Host field, the script name
 * and the publishing options. One table holds the cases; each row is turned into a fake request,
 * and the URL built from it is compared with the expected text.
 */
#include "publish/ScriptBaseURL.h"

#include <gtest/gtest.h>

#include <string>

#include "support/FakeWeb.h"

namespace {

TEST(ScriptBaseURL, SchemeHostPortAndScript) {
    struct Case {
        std::string Port, Host, Script;
        publish::TSOAPPublishOptions Options;
        std::string Expected;
        // Rows that leave this out get "server"; the last row sets it empty, so the URL has no
        // host.
        std::string ServerName = "server";
    } cases[] = {
        {"80", "h", "/s.cgi", 0, "http://h/s.cgi"},
        {"443", "h", "/s.cgi", 0, "https://h/s.cgi"},
        {"80", "h", "/s.cgi", publish::poPublishLocationAsSecure, "https://h/s.cgi"},
        {"8080", "h", "/s.cgi", publish::poPublishLocationAsSecure, "https://h/s.cgi"},
        {"8080", "h", "/s.cgi", 0, "http://h:8080/s.cgi"},
        {"8080", "h:1", "/s.cgi", 0, "http://h:1/s.cgi"},
        {"80", "h:1", "", 0, "http://h:1"},
        // A port that is missing or not a number is left out.
        {"", "h", "/s.cgi", 0, "http://h/s.cgi"},
        {"x1", "h", "/s.cgi", 0, "http://h/s.cgi"},
        {"-5", "h", "/s.cgi", 0, "http://h/s.cgi"},
        // No Host (HTTP/1.0): the server's name.
        {"8080", "", "/s.cgi", 0, "http://server:8080/s.cgi"},
        {"", "", "/s.cgi", 0, "http://server/s.cgi"},
        {"443", "", "/s.cgi", 0, "https://server/s.cgi"},
        {"80", "", "/s.cgi", 0, "http:///s.cgi", ""},
    };
    for (const Case& c : cases) {
        testsupport::FakeRequest request({{web::RequestField::ServerPort, c.Port},
                                          {web::RequestField::Host, c.Host},
                                          {web::RequestField::ScriptName, c.Script}});
        // The server name is a named variable, not an indexed field, so it is set apart from the
        // table above.
        request.SetNamed("SERVER_NAME", c.ServerName);
        EXPECT_EQ(publish::ScriptBaseURL(request, c.Options), c.Expected) << c.Port << " " << c.Host;
    }
}

}  // namespace

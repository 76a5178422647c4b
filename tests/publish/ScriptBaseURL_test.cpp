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
    } cases[] = {
        {"80", "h", "/s.cgi", 0, "http://h/s.cgi"},
        {"443", "h", "/s.cgi", 0, "https://h/s.cgi"},
        {"80", "h", "/s.cgi", publish::poPublishLocationAsSecure, "https://h/s.cgi"},
        {"8080", "h", "/s.cgi", publish::poPublishLocationAsSecure, "https://h/s.cgi"},
        {"8080", "h", "/s.cgi", 0, "http://h:8080/s.cgi"},
        {"8080", "h:1", "/s.cgi", 0, "http://h:1/s.cgi"},
        {"80", "h:1", "", 0, "http://h:1"},
        {"", "h", "/s.cgi", 0, "http://h:-1/s.cgi"},  // no port at all reads as -1
    };
    for (const Case& c : cases) {
        testsupport::FakeRequest request(
            {{web::rfServerPort, c.Port}, {web::rfHost, c.Host}, {web::rfScriptName, c.Script}});
        EXPECT_EQ(publish::ScriptBaseURL(request, c.Options), c.Expected) << c.Port << " " << c.Host;
    }
}

}  // namespace

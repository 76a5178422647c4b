/*
 * Runs a table of sample outputs through SplitCgiOutput and compares each piece, with and without
 * a header block. The name of the case is printed with a failure, since the outputs themselves are
 * hard to tell apart.
 */
#include "support/CgiOutput.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitCgiOutput, CutsAtTheEndOfTheHeaderBlock) {
    struct Case {
        const char* name;
        std::string output;
        std::string status, headers, body;
        // Whether a header block is expected. Empty headers do not decide it: a status line alone
        // has none and still fills Head.
        bool framed;
    } cases[] = {
        {"answer through the response",
         "Status: 200 OK\r\nContent-Type: text/html\r\nContent-Length: 4\r\nContent:\r\n\r\nbody", "200 OK",
         "Content-Type: text/html\r\nContent-Length: 4\r\nContent:\r\n", "body", true},
        // The server-error page has no "Content:" line; its body may hold an
        // empty line of its own.
        {"server-error page", "Status: 500 x\r\nContent-Length: 6\r\n\r\na\r\n\r\nb", "500 x", "Content-Length: 6\r\n",
         "a\r\n\r\nb", true},
        {"status line alone", "Status: 200 OK\r\n\r\n", "200 OK", "", "", true},
        {"no protocol version: body only", "<html>\r\n\r\n</html>", "", "", "<html>\r\n\r\n</html>", false},
        {"header block never ends", "Status: 200 OK\r\nContent-Type: x", "", "", "Status: 200 OK\r\nContent-Type: x",
         false},
        {"nothing", "", "", "", "", false},
    };
    for (const Case& c : cases) {
        const testsupport::CgiOutput out = testsupport::SplitCgiOutput(c.output);
        EXPECT_EQ(out.Status, c.status) << c.name;
        EXPECT_EQ(out.Headers, c.headers) << c.name;
        EXPECT_EQ(out.Body, c.body) << c.name;
        EXPECT_EQ(out.Head.empty(), !c.framed) << c.name;
        // Head and Body joined must give back the input, so no byte may be dropped or doubled at
        // the cut.
        EXPECT_EQ(out.Head + out.Body, c.output) << c.name;
    }
}

}  // namespace

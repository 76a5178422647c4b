// What a CGI program wrote, cut where its header block ends, so that tests
// compare the status, the headers and the body each on its own.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

struct CgiOutput {
    // The header block: the "Status:" line through the empty line that ends
    // the block. Empty when the output has no header block (no protocol
    // version, or no status line at all). Head + Body is the whole output.
    std::string Head;
    // The status line's text: "200 OK".
    std::string Status;
    // The header lines after the status line, each with its "\r\n", the
    // closing "Content:" line included when there is one.
    std::string Headers;
    std::string Body;
};

// The header block is the output up to its first empty line, when the output
// begins with a status line; any other output is all body.
CgiOutput SplitCgiOutput(std::string_view output);

}  // namespace testsupport

/*
 * Splits a CGI program's output by searching for the status prefix and the first empty line,
 * copying the pieces out.
 */
#include "support/CgiOutput.h"

namespace testsupport {

CgiOutput SplitCgiOutput(std::string_view output) {
    constexpr std::string_view kStatus = "Status: ";
    constexpr std::string_view kEnd = "\r\n\r\n";
    CgiOutput out;
    const std::size_t end = output.starts_with(kStatus) ? output.find(kEnd) : std::string_view::npos;
    if (end == std::string_view::npos) {
        out.Body = output;
        return out;
    }
    out.Head = output.substr(0, end + kEnd.size());
    out.Body = output.substr(end + kEnd.size());
    const std::size_t statusEnd = output.find("\r\n");
    out.Status = output.substr(kStatus.size(), statusEnd - kStatus.size());
    // The end mark begins with the last line's own "\r\n", hence the 2 added to end. With a status
    // line alone, end equals statusEnd and the length is 0.
    out.Headers = output.substr(statusEnd + 2, end + 2 - (statusEnd + 2));
    return out;
}

}  // namespace testsupport

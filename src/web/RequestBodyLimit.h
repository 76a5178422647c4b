// The largest request body a process accepts. Every request is its own
// process, so the limit is what keeps a handful of requests from taking the
// machine's memory; the administrator sets it in the web server's
// configuration, which passes it to the program in the environment.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web/WebResponse.h"

namespace web {

// Bytes, as a positive decimal integer.
inline constexpr std::string_view kMaxRequestBodyVariable = "HELLO_MAX_REQUEST_BODY";
inline constexpr long long kDefaultMaxRequestBody = 1 << 20;

// The limit the environment sets, or the default when the variable is absent
// or not a positive integer. Only that exact name counts: the CGI name rule's
// fallbacks would let a client's request header ("HTTP_...") set the limit.
long long MaxRequestBody(const std::vector<std::pair<std::string, std::string>>& environment);

// Fills `response` with the refusal of a body declared `declared` bytes
// long: status 413 and a short French HTML page. Nothing of the body is read.
void RefuseRequestBody(TWebResponse& response, long long declared, long long limit);

}  // namespace web

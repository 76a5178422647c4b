// The largest request body a process accepts. Every request is its own
// process, so the limit is what keeps a handful of requests from taking the
// machine's memory; the administrator sets it in the program's environment
// (for a CGI run, in the web server's configuration, which passes it on).
// The host reads it once, at start: a request never sets it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web/WebRequest.h"
#include "web/WebResponse.h"

namespace web {

// Bytes, as a positive decimal integer.
inline constexpr std::string_view kMaxRequestBodyVariable = "HELLO_MAX_REQUEST_BODY";
inline constexpr long long kDefaultMaxRequestBody = 1 << 20;

// Fills `response` with the refusal of a body declared `declared` bytes
// long: status 413 and a short French HTML page. Nothing of the body is read.
void RefuseRequestBody(TWebResponse& response, long long declared, long long limit);

// The most of a refused body that is read and thrown away after the refusal
// is sent. A server that writes the whole body before it reads the answer
// (Apache's mod_cgid) would see its write cut short by a process that went
// away unread, and give its client an empty reply instead of the 413. A
// longer body is left unread: the server's own limit is what refuses it.
inline constexpr long long kMaxDiscardedBody = 64LL << 20;

// Reads and discards up to `declared` bytes of the request's body (never
// more than kMaxDiscardedBody), stopping early at the end of the input.
void DiscardRefusedBody(TWebRequest& request, long long declared);

}  // namespace web

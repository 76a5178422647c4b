// Completing a request body from the client.
#pragma once

#include <cstddef>
#include <string>

#include "web/WebRequest.h"

namespace web {

// Brings `body`, which starts as the bytes already held for the request, to
// `length` bytes: extra held bytes are cut off, the missing ones read from
// the client through `request` in small chunks. It takes no room for
// `length` itself: a caller that trusts the length reserves it (TCGIRequest
// does, within the body limit). Answers false when the client ends first;
// `body` then holds what came.
bool ReadRestOfBody(TWebRequest& request, std::string& body, std::size_t length);

}  // namespace web

// The URL of the program as the client reached it.
#pragma once

#include <cstdint>
#include <string>

#include "web/WebRequest.h"

namespace publish {

enum TSOAPPublishOption : std::uint8_t { poDefault = 1, poPublishLocationAsSecure = 2 };
using TSOAPPublishOptions = std::uint8_t;

// Built from the request's host (SERVER_NAME when there is no Host), server
// port and script name: https for port 443 or when poPublishLocationAsSecure
// is set, the port named when it is a number other than 80 and the host does
// not name one itself. 8-bit text, not escaped: escape it where it enters
// HTML.
std::string ScriptBaseURL(web::TWebRequest& Request, TSOAPPublishOptions options);

}  // namespace publish

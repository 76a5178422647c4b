// The URL of the program as the client reached it.
#pragma once

#include <string>

#include "soap/CallContext.h"
#include "web/WebRequest.h"

namespace publish {

// The options are the publisher's; the SOAP layer carries them to the
// publishing service made for a call.
using soap::poDefault;
using soap::poPublishLocationAsSecure;
using soap::TSOAPPublishOption;
using soap::TSOAPPublishOptions;

// Built from the request's host (SERVER_NAME when there is no Host), server
// port and script name: https for port 443 or when poPublishLocationAsSecure
// is set, the port named when it is a number other than 80 and the host does
// not name one itself. 8-bit text, not escaped: escape it where it enters
// HTML.
std::string ScriptBaseURL(web::TWebRequest& Request, TSOAPPublishOptions options);

}  // namespace publish

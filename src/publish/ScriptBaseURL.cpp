#include "publish/ScriptBaseURL.h"

#include "base/Exception.h"
#include "base/Text.h"

namespace publish {

std::string ScriptBaseURL(web::TWebRequest& Request, TSOAPPublishOptions options) {
    // A port that is missing or not a number reads as -1: no port is named
    // then, rather than one that does not exist.
    const long long port = Request.ServerPort();
    // A request without Host (HTTP/1.0) still reached a server by its name.
    const std::string& host = Request.Host().empty() ? Request.FieldByName("SERVER_NAME") : Request.Host();
    const std::string& script = Request.ScriptName();
    std::string out;
    out.reserve(16 + host.size() + script.size());
    if (port == 443 || (options & poPublishLocationAsSecure)) {
        out += "https://";
        out += host;
    } else if (port != 80 && port >= 0 && host.find(':') == std::string::npos) {
        out += "http://";
        out += host;
        out += ':';
        out += std::to_string(port);
    } else {
        out += "http://";
        out += host;
    }
    out += script;
    return out;
}

}  // namespace publish

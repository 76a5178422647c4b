#include "publish/ScriptBaseURL.h"

#include "base/Exception.h"
#include "base/Text.h"

namespace publish {

std::string ScriptBaseURL(web::TWebRequest& Request, TSOAPPublishOptions options) {
    long long port = Request.ServerPort();
    std::string host = Request.Host();
    std::string script = Request.ScriptName();
    std::string out;
    out.reserve(16 + host.size() + script.size());
    if (port == 443 || (options & poPublishLocationAsSecure)) {
        out += "https://";
        out += host;
    } else if (port != 80 && host.find(':') == std::string::npos) {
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

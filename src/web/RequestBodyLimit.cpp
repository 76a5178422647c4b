#include "web/RequestBodyLimit.h"

namespace web {

long long MaxRequestBody(const std::vector<std::pair<std::string, std::string>>& environment) {
    for (const auto& [name, value] : environment) {
        if (name != kMaxRequestBodyVariable) continue;
        long long limit = 0;
        if (sys::TryStrToInt64(value, limit) && limit > 0) return limit;
        break;
    }
    return kDefaultMaxRequestBody;
}

void RefuseRequestBody(TWebResponse& response, long long declared, long long limit) {
    response.SetStatusCode(413);
    response.SetContentType("text/html; charset=windows-1252");
    response.SetContentStream(nullptr);
    response.SetContent(sys::Format(
        sys::Ansi("<html><head><title>Requête trop volumineuse (413)</title></head><body>"
                  "<h1>Requête trop volumineuse (413)</h1>"
                  "<P>Le corps de la requête (%s octets) dépasse la limite de %s octets.</P></body></html>"),
        {sys::HtmlEscape(sys::IntToStr(declared)), sys::HtmlEscape(sys::IntToStr(limit))}));
}

}  // namespace web

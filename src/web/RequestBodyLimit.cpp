#include "web/RequestBodyLimit.h"

#include "base/Text.h"
#include "web/ContentTypes.h"

namespace web {

void RefuseRequestBody(TWebResponse& response, long long declared, long long limit) {
    response.SetStatusCode(413);
    response.SetContentType(std::string(kHtmlContentType));
    response.SetContentStream(nullptr);
    response.SetContent(base::Format(
        base::Utf8ToCp1252("<html><head><title>Requête trop volumineuse (413)</title></head><body>"
                           "<h1>Requête trop volumineuse (413)</h1>"
                           "<P>Le corps de la requête (%s octets) dépasse la limite de %s octets.</P></body></html>"),
        {base::HtmlEscape(std::to_string(declared)), base::HtmlEscape(std::to_string(limit))}));
}

void DiscardRefusedBody(TWebRequest& request, long long declared) {
    long long left = declared < kMaxDiscardedBody ? declared : kMaxDiscardedBody;
    char chunk[65536];
    while (left > 0) {
        const std::size_t want =
            left < static_cast<long long>(sizeof chunk) ? static_cast<std::size_t>(left) : sizeof chunk;
        const std::size_t got = request.ReadFromClient(chunk, want);
        if (got == 0) return;
        left -= static_cast<long long>(got);
    }
}

}  // namespace web

#include "web/RequestBodyLimit.h"

#include "base/Text.h"
#include "web/ContentTypes.h"
#include "web/RefusalPage.h"

namespace web {

void RefuseRequestBody(TWebResponse& response, long long declared, long long limit) {
    response.SetStatusCode(413);
    response.SetContentType(std::string(kHtmlContentType));
    response.SetContentStream(nullptr);
    response.SetContent(RefusalPage(
        base::Utf8ToCp1252("Requête trop volumineuse (413)"),
        base::Format(base::Utf8ToCp1252("Le corps de la requête (%s octets) dépasse la limite de %s octets."),
                     {base::HtmlEscape(std::to_string(declared)), base::HtmlEscape(std::to_string(limit))})));
}

void DiscardRefusedBody(TWebRequest& request, long long declared) {
    // A zero or negative length reads nothing.
    long long left = declared < kMaxDiscardedBody ? declared : kMaxDiscardedBody;
    char chunk[65536];
    while (left > 0) {
        const std::size_t want =
            left < static_cast<long long>(sizeof chunk) ? static_cast<std::size_t>(left) : sizeof chunk;
        const std::size_t got = request.ReadFromClient(chunk, want);
        if (got == 0) return;
        // Short reads are fine, since only the bytes received count.
        left -= static_cast<long long>(got);
    }
}

}  // namespace web

#include "host/FastCgiRequestLimits.h"

#include <string_view>

#include "base/Text.h"
#include "web/CGIApp.h"
#include "web/ContentTypes.h"
#include "web/RefusalPage.h"
#include "web/RequestBodyLimit.h"

// The request object's own rule: it is what reads the body.
std::size_t BodyBytesWanted(const fastcgi::NameValuePairs& parameters) {
    const long long declared = web::DeclaredContentLength(parameters);
    if (declared <= 0) return 0;
    if (declared > web::MaxRequestBody(parameters)) return 0;
    return static_cast<std::size_t>(declared);
}

// Nothing of the parameters was kept: the page says only the budget.
std::string ParametersTooLargePage(std::size_t budget) {
    const std::string body = web::RefusalPage(
        base::Utf8ToCp1252("En-têtes de la requête trop volumineux (431)"),
        base::Format(base::Utf8ToCp1252("Les paramètres de la requête dépassent la limite de %s octets."),
                     {std::to_string(budget)}));
    return "Status: 431 Request Header Fields Too Large\r\nContent-Type: " + std::string(web::kHtmlContentType) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

#include "host/FastCgiRequestLimits.h"

#include <string_view>

#include "base/Text.h"
#include "web/ContentTypes.h"
#include "web/RequestBodyLimit.h"

// The same rule as the request object's, which reads the body.
std::size_t BodyBytesWanted(const fastcgi::NameValuePairs& parameters) {
    auto lookup = [&parameters](std::string_view name) -> const std::string* {
        for (const auto& [variable, value] : parameters)
            if (variable.size() == name.size() && base::EqualsIgnoreCase(variable.data(), name.data(), name.size()))
                return &value;
        return nullptr;
    };
    const std::string* declaredText = lookup("HTTP_CONTENT_LENGTH");
    if (!declaredText || declaredText->empty()) declaredText = lookup("CONTENT_LENGTH");
    long long declared = 0;
    if (!declaredText || !base::ParseInt64(*declaredText, declared) || declared <= 0) return 0;
    if (declared > web::MaxRequestBody(parameters)) return 0;
    return static_cast<std::size_t>(declared);
}

// Nothing of the parameters was kept: the page says only the budget.
std::string ParametersTooLargePage(std::size_t budget) {
    std::string body = base::Format(
        base::Utf8ToCp1252("<html><head><title>En-têtes de la requête trop volumineux (431)</title></head><body>"
                           "<h1>En-têtes de la requête trop volumineux (431)</h1>"
                           "<P>Les paramètres de la requête dépassent la limite de %s octets.</P></body></html>"),
        {std::to_string(budget)});
    return "Status: 431 Request Header Fields Too Large\r\nContent-Type: " + std::string(web::kHtmlContentType) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

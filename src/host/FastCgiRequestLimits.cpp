#include "host/FastCgiRequestLimits.h"

#include "base/Text.h"
#include "fastcgi/Records.h"
#include "web/ContentTypes.h"
#include "web/RefusalPage.h"

// The request object's own rule (HTTP_CONTENT_LENGTH, else CONTENT_LENGTH,
// letter case aside): it is what reads the body. Read in place, from the
// parameters as they came.
std::size_t BodyBytesWanted(std::string_view encodedParameters, long long bodyLimit) {
    std::string_view declaredText, fallback;
    bool found = false;
    fastcgi::NameValueReader pairs(encodedParameters);
    for (std::string_view name, value; pairs.Next(name, value);) {
        if (!found && base::EqualsIgnoreCase(name, "HTTP_CONTENT_LENGTH")) {
            declaredText = value;
            found = true;
        } else if (fallback.empty() && base::EqualsIgnoreCase(name, "CONTENT_LENGTH")) {
            fallback = value;
        }
    }
    if (declaredText.empty()) declaredText = fallback;
    long long declared = 0;
    if (declaredText.empty() || !base::ParseInt64(declaredText, declared) || declared <= 0) return 0;
    if (declared > bodyLimit) return 0;
    return static_cast<std::size_t>(declared);
}

namespace {

std::string ShortPage(std::string_view statusLine, const std::string& body) {
    return "Status: " + std::string(statusLine) + "\r\nContent-Type: " + std::string(web::kHtmlContentType) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

// Nothing of the parameters was kept: the page says only the budget.
std::string ParametersTooLargePage(std::size_t budget) {
    return ShortPage(
        "431 Request Header Fields Too Large",
        web::RefusalPage(
            base::Utf8ToCp1252("En-têtes de la requête trop volumineux (431)"),
            base::Format(base::Utf8ToCp1252("Les paramètres de la requête dépassent la limite de %s octets."),
                         {std::to_string(budget)})));
}

std::string OutOfMemoryPage() {
    return ShortPage(
        "503 Service Unavailable",
        web::RefusalPage(
            base::Utf8ToCp1252("Service indisponible (503)"),
            base::Utf8ToCp1252("Le serveur est trop chargé pour cette requête. Veuillez réessayer plus tard.")));
}

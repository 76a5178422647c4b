#include "soap/XSValueError.h"

#include <string>

#include "base/Text.h"
#include "soap/SOAPDomConvertError.h"

namespace soap {

namespace {

constexpr std::size_t kShownCharacters = 40;

bool IsXSWhitespace(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void ThrowBadXSValue(std::string_view text, std::string_view typeName) {
    std::size_t end = 0;
    for (std::size_t shown = 0; end < text.size() && shown < kShownCharacters; ++shown) {
        char32_t c = 0;
        std::size_t length = base::DecodeUtf8(text, end, c);
        end += length ? length : 1;
    }
    std::string shown(text.substr(0, end));
    if (end < text.size()) shown += "...";
    // Kept in UTF-8: the text may hold characters no 8-bit code page has.
    throw ESOAPDomConvertError(base::Utf8Text{
        base::Format("Requête SOAP incorrecte : '%s' n'est pas une valeur %s correcte", {shown, typeName})});
}

std::string_view TrimXSWhitespace(std::string_view text) noexcept {
    while (!text.empty() && IsXSWhitespace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsXSWhitespace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace soap

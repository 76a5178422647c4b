// What the value codecs share: the fault for a text that is not a value of
// its type, and the whitespace every non-string type may carry around it.
#pragma once

#include <string_view>

namespace soap {

// Raises ESOAPDomConvertError "Requête SOAP incorrecte : '<text>' n'est pas
// une valeur <type> correcte"; the text (UTF-8) is shown up to its first 40
// characters, so a huge value does not make a huge fault.
[[noreturn]] void ThrowBadXSValue(std::string_view text, std::string_view typeName);

// The text without the XML whitespace (space, tab, CR, LF) at its ends: the
// schema types other than string collapse it.
std::string_view TrimXSWhitespace(std::string_view text) noexcept;

}  // namespace soap

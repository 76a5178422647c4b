// The lexical forms of the XML Schema binary types. Values are bytes held in
// a std::string (any byte, NUL included).
#pragma once

#include <string>
#include <string_view>

namespace soap {

// xsd:base64Binary: groups of four characters of the base64 alphabet, "="
// padding at the end only, the bits the padding leaves unused zero.
// Whitespace between characters is skipped (encoders break lines). Raises
// ESOAPDomConvertError ("Requête SOAP incorrecte : ...") for any other text.
std::string ParseXSBase64(std::string_view text);
// The text FormatXSBase64 gives for the bytes of `text`, read by the rules
// of ParseXSBase64 (the same error); a text without whitespace is checked,
// not decoded, being its own canonical form.
std::string CanonicalXSBase64(std::string_view text);
// Without line breaks.
std::string FormatXSBase64(std::string_view bytes);

// xsd:hexBinary: two hexadecimal digits per byte, either letter case.
std::string ParseXSHexBinary(std::string_view text);
// The text FormatXSHexBinary gives for the bytes of `text`, read by the
// rules of ParseXSHexBinary (the same error), without decoding it.
std::string CanonicalXSHexBinary(std::string_view text);
// Capital letters, the canonical form.
std::string FormatXSHexBinary(std::string_view bytes);

}  // namespace soap

// The content types of the program's answers. Each names its character set:
// a client that follows the HTTP and XML media-type rules reads a text/xml
// answer without one as US-ASCII, and a browser guesses for an HTML page.
#pragma once

#include <string_view>

namespace web {

// Pages are written in the 8-bit code page (Windows-1252).
inline constexpr std::string_view kHtmlContentType = "text/html; charset=windows-1252";
// SOAP envelopes, WSDL, WS-Inspection and schema documents are UTF-8.
inline constexpr std::string_view kXmlContentType = "text/xml; charset=\"utf-8\"";

}  // namespace web

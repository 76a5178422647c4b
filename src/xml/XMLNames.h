// What XML 1.0 and its namespaces allow in characters and names. The tree,
// the writers and the parser share these; nothing outside the XML layer
// needs them.
#pragma once

#include <string_view>

namespace xml {

// A character XML 1.0 allows in a document.
bool IsXmlChar(char32_t c) noexcept;
// Only blanks, tabs and line ends (or nothing).
bool IsXmlWhitespace(std::string_view text) noexcept;
// A name without colon, as namespaces allow for prefixes and local names.
bool IsNCName(std::string_view name) noexcept;
// Raises EDOMInvalidName unless `prefix` (which may be empty) and
// `localName` make an XML name, as a writer puts them together.
void CheckName(std::string_view prefix, std::string_view localName);

}  // namespace xml

// The library parser's road from bytes to a tree: it reads every document
// XML allows and gives every error its text, line and source line.
// Document::Parse hands it whatever the plain reader does not take; tests
// and the differential fuzzer call it directly to compare both roads.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "xml/XMLDoc.h"
#include "xml/XMLParser.h"

namespace xml {

// As Document::Parse, read by the library parser alone.
std::unique_ptr<Document> ParseWithExpat(std::string_view bytes, const ParseOptions& options);

// The library parser and its version as linked into the program
// ("expat 2.5.0"), for the program's --version.
std::string ParserLibraryVersion();

}  // namespace xml

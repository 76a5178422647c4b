// Helpers the XML layer's tests share: a compact picture of a tree, and
// inputs that are tedious to write by hand.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "xml/XMLDoc.h"
#include "xml/XMLParser.h"
#include "xml/XMLWriter.h"

namespace xmltest {

// The tree's names, for every xml test that says `using namespace xmltest`.
using xml::Document;
using xml::Node;
using xml::NodeKind;
using xml::ParseOptions;
using xml::WriteOptions;

inline constexpr const char* kSoapEnv = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* kSoapEnc = "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr const char* kXsd = "http://www.w3.org/2001/XMLSchema";
inline constexpr const char* kXsi = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char* kWsdl = "http://schemas.xmlsoap.org/wsdl/";
inline constexpr const char* kWsdlSoap = "http://schemas.xmlsoap.org/wsdl/soap/";

// A compact, unambiguous picture of a tree: E(prefix:local|uri)[attributes]{children},
// T"text", C"comment", P(target)"data". Recursive: only for small trees.
// The parser reports an element's namespace declarations before its other
// attributes; `declarationsFirst` compares a built tree on those terms.
std::string Dump(const xml::Node& node, bool declarationsFirst = false);
// The picture of what `bytes` parse into; "(none)" for no document element.
std::string DumpParsed(std::string_view bytes, const xml::ParseOptions& options = {});
// The message of what Parse throws, with its class name, or "" when it parses.
std::string ParseFailure(std::string_view bytes, const xml::ParseOptions& options = {});
// `depth` nested <a> elements between `prefix` and `suffix`.
std::string Nested(std::size_t depth, std::string_view prefix = "", std::string_view suffix = "");
// `text` as UTF-16 bytes, with a byte-order mark unless told otherwise.
std::string Utf16(std::u16string_view text, bool bigEndian, bool bom = true);

}  // namespace xmltest

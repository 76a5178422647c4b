// Writing XML text: the one escaper every XML writer of the program uses, the
// pieces of markup it is made of, and the options of the tree's writer
// (Document::Write).
#pragma once

#include <string>
#include <string_view>

#include "base/Exception.h"
#include "base/Text.h"
#include "xml/InPlaceStack.h"

namespace xml {

// A tree the writer cannot write as well-formed XML: a name that is not an
// XML name (a tree read from an 8-bit encoding can hold such names).
BASE_DECLARE_EXCEPTION(EDOMInvalidName, base::Exception);

struct WriteOptions {
    // One element per line, two blanks per level; text-only elements stay on
    // one line.
    bool Indent = false;
    // The encoding named in the declaration; empty names none.
    std::string Encoding;
};

enum class EscapeFor { Text, AttributeValue };

// Appends UTF-8 `text` as XML character data or as a double-quoted attribute
// value. & < > are escaped everywhere (">" for "]]>"), CR as "&#13;" so that
// it survives a re-parse; in attribute values also " and TAB LF as
// character references. Characters XML 1.0 does not allow, and bytes that
// are not UTF-8, become "?".
void AppendEscaped(std::string& out, std::string_view text, EscapeFor where);
// Whether AppendEscaped copies `text` as it stands, wherever it goes (as
// most names, namespaces and values are).
bool NeedsNoEscaping(std::string_view text) noexcept;
// The text a stream writer builds, with room in place for an envelope.
using TextBuffer = InPlaceStack<char, 1024>;
void AppendEscaped(TextBuffer& out, std::string_view text, EscapeFor where);

// `<?xml version="1.0"[ encoding="..."]?>` and a line end.
void AppendDeclaration(std::string& out, std::string_view encoding);
// "prefix:local", or "local" for an empty prefix; no check.
void AppendQualifiedName(std::string& out, std::string_view prefix, std::string_view localName);
// ` prefix:local="value"`, the name checked, the value escaped.
void AppendAttribute(std::string& out, std::string_view prefix, std::string_view localName, std::string_view value);

}  // namespace xml

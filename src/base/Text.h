// The text helpers every layer shares.
//
// Text model: "8-bit text" (std::string without further note) is Windows-1252,
// as the pages and status lines send it; every byte sequence is valid 8-bit
// text, so bytes that come from the client need no validation. "Wide text" is
// carried as UTF-8 in std::string and is what the XML layer reads and writes.
// The system's own messages are written as UTF-8 literals and turned into
// 8-bit text with Utf8ToCp1252() where an exception is raised.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace base {

// UTF-8 to Windows-1252; characters the code page lacks, and malformed
// sequences, become '?'.
std::string Utf8ToCp1252(std::string_view utf8);
// Windows-1252 to UTF-8; total (the five unassigned bytes map to U+0081 etc.).
std::string Cp1252ToUtf8(std::string_view cp1252);
// Plain ASCII, which both encodings write alike: such a text needs neither
// conversion.
bool IsAscii(std::string_view text) noexcept;

// Length of the well-formed UTF-8 sequence at text[i] and its code point in
// `c`, or 0 for a malformed or truncated one (overlong forms and surrogates
// included).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& c) noexcept;
void AppendUtf8(std::string& out, char32_t c);

// Fills a template: %s and %d take the next argument; %0:s, %1:d ... take the
// numbered one and continue after it; %% is one percent sign. Numbers are
// passed already written as text. A missing argument is empty.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args);

// Decimal integer with optional sign, surrounding blanks not allowed; false
// when the text is empty, not a number or out of range.
bool ParseInt64(std::string_view text, long long& value);

// ASCII letter case only, as names are compared. Texts of different
// lengths are told apart without a call: most comparisons end there.
bool EqualsIgnoreCase(const char* a, const char* b, std::size_t size) noexcept;
inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && EqualsIgnoreCase(a.data(), b.data(), a.size());
}
// Whether `text` begins with `prefix`, as std::string_view::starts_with reads.
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) noexcept;
std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);
// Removes blanks and control characters (bytes up to 0x20) at both ends.
std::string_view Trim(std::string_view text) noexcept;

// Escapes & < > " for HTML text and double-quoted attribute values.
std::string HtmlEscape(std::string_view text);
// Appends HtmlEscape(text) to `out`.
void AppendHtmlEscaped(std::string& out, std::string_view text);

}  // namespace base

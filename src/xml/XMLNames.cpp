/*
 * Decides which characters and names may appear in XML, working on UTF-8 text. Name checks run
 * over ASCII bytes through a table built at compile time and decode a character only when a byte
 * from 0x80 up turns up. CheckName applies that test to prefix and local name separately and turns
 * a failure into an exception.
 */
#include "xml/XMLNames.h"

#include <array>
#include <string>

#include "xml/XMLWriter.h"

namespace xml {

namespace {

// The colon is left out on purpose, since it separates prefix from local name. The gaps between
// ranges matter too: 0xD7 and 0xF7, the multiplication and division signs, are refused.
bool IsNameStartChar(char32_t c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) noexcept {
    return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// ASCII name characters, by table: every name written is checked. Bytes
// from 0x80 up are in no class, so that the walk over ASCII stops at them.
enum : unsigned char { kNameStart = 1, kNameChar = 2 };
// A letter gets both bits (3), a digit only kNameChar (2), and a colon 0.
constexpr auto kAsciiName = [] {
    std::array<unsigned char, 256> table{};
    for (std::size_t c = 0; c < 128; ++c) {
        bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        bool other = start || c == '-' || c == '.' || (c >= '0' && c <= '9');
        table[c] = static_cast<unsigned char>((start ? kNameStart : 0) | (other ? kNameChar : 0));
    }
    return table;
}();

}  // namespace

// Surrogates (0xD800 to 0xDFFF), 0xFFFE, 0xFFFF and the control characters below 0x20 other than
// tab, LF and CR are refused.
bool IsXmlChar(char32_t c) noexcept {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsXmlWhitespace(std::string_view text) noexcept {
    for (char ch : text)
        if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') return false;
    return true;
}

bool IsNCName(std::string_view name) noexcept {
    if (name.empty()) return false;
    // Plain char may be signed, and a byte such as 0xC3 would then give a negative table index.
    auto byte = [name](std::size_t at) { return static_cast<unsigned char>(name[at]); };
    std::size_t i = 0;
    // A first byte from 0x80 up leaves i at 0, which makes the loop below apply the stricter start
    // test to the decoded character.
    if (byte(0) < 0x80) {
        if (!(kAsciiName[byte(0)] & kNameStart)) return false;
        i = 1;
    }
    while (i < name.size()) {
        // Names are nearly always ASCII: those characters need no decoding.
        while (i < name.size() && (kAsciiName[byte(i)] & kNameChar)) ++i;
        if (i == name.size()) break;
        // An ASCII byte that stopped the walk is no name character: "a:b" ends here at the colon.
        if (byte(i) < 0x80) return false;
        char32_t c = 0;
        std::size_t length = base::DecodeUtf8(name, i, c);
        if (length == 0 || !(i == 0 ? IsNameStartChar(c) : IsNameChar(c))) return false;
        i += length;
    }
    return true;
}

void CheckName(std::string_view prefix, std::string_view localName) {
    if ((prefix.empty() || IsNCName(prefix)) && IsNCName(localName)) return;
    std::string name(prefix);
    if (!prefix.empty()) name += ':';
    name += localName;
    throw EDOMInvalidName(base::Format(base::Utf8ToCp1252("Nom XML incorrect : %s"), {base::Utf8ToCp1252(name)}));
}

}  // namespace xml

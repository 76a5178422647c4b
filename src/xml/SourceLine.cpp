#include "xml/SourceLine.h"

#include "base/Text.h"

namespace xml {

namespace {

constexpr std::size_t kMaxChars = 40;

unsigned char Byte(std::string_view bytes, std::size_t k) noexcept { return static_cast<unsigned char>(bytes[k]); }

bool IsLineEnd(char32_t c) noexcept { return c == '\n' || c == '\r'; }

// UTF-16 text, as its byte-order mark or the "<" of its first unit tells.
struct Utf16Text {
    std::string_view bytes;
    bool bigEndian;

    char32_t Unit(std::size_t k) const noexcept {
        const auto first = static_cast<char32_t>(Byte(bytes, k)), second = static_cast<char32_t>(Byte(bytes, k + 1));
        return bigEndian ? (first << 8) | second : first | (second << 8);
    }
};

bool DetectUtf16(std::string_view bytes, bool& bigEndian) noexcept {
    if (bytes.size() < 2) return false;
    const unsigned char b0 = Byte(bytes, 0), b1 = Byte(bytes, 1);
    bigEndian = (b0 == 0xFE && b1 == 0xFF) || (b0 == 0 && b1 == '<');
    return bigEndian || (b0 == 0xFF && b1 == 0xFE) || (b0 == '<' && b1 == 0);
}

// The offset of the first unit of the line holding `offset`, past a
// byte-order mark.
std::size_t Utf16LineStart(const Utf16Text& text, std::size_t offset) noexcept {
    std::size_t start = offset & ~std::size_t{1};
    while (start >= 2 && !IsLineEnd(text.Unit(start - 2))) start -= 2;
    if (start == 0 && text.Unit(0) == 0xFEFF) start = 2;
    return start;
}

// The character at `k`, a surrogate pair joined (k moves past its second
// half); a lone surrogate is "?".
char32_t Utf16CharAt(const Utf16Text& text, std::size_t& k) noexcept {
    char32_t u = text.Unit(k);
    if (u >= 0xD800 && u <= 0xDBFF && k + 3 < text.bytes.size()) {
        char32_t low = text.Unit(k + 2);
        if (low >= 0xDC00 && low <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            k += 2;
        }
    }
    return u >= 0xD800 && u <= 0xDFFF ? '?' : u;
}

std::string Utf16SourceLine(const Utf16Text& text, std::size_t offset) {
    std::string utf8;
    std::size_t chars = 0;
    for (std::size_t k = Utf16LineStart(text, offset); k + 1 < text.bytes.size() && chars < kMaxChars;
         k += 2, ++chars) {
        if (IsLineEnd(text.Unit(k))) break;
        base::AppendUtf8(utf8, Utf16CharAt(text, k));
    }
    return utf8;
}

// The bytes of the line holding `offset`, at most as many as kMaxChars
// characters can take, a UTF-8 byte-order mark left out.
std::string_view ByteLine(std::string_view bytes, std::size_t offset) noexcept {
    std::size_t start = offset;
    while (start > 0 && !IsLineEnd(static_cast<unsigned char>(bytes[start - 1]))) --start;
    std::size_t end = start;
    // Every character takes at most four bytes.
    while (end < bytes.size() && end - start < kMaxChars * 4 && !IsLineEnd(static_cast<unsigned char>(bytes[end])))
        ++end;
    std::string_view line = bytes.substr(start, end - start);
    if (start == 0 && line.size() >= 3 && Byte(line, 0) == 0xEF && Byte(line, 1) == 0xBB && Byte(line, 2) == 0xBF)
        line.remove_prefix(3);
    return line;
}

// The line's first kMaxChars characters as UTF-8, read in the declared
// encoding; a malformed UTF-8 sequence is "?".
std::string ToUtf8(std::string_view line, std::string_view declaredEncoding) {
    const bool utf8 = declaredEncoding.empty() || base::EqualsIgnoreCase(declaredEncoding, "UTF-8");
    const bool cp1252 =
        base::EqualsIgnoreCase(declaredEncoding, "windows-1252") || base::EqualsIgnoreCase(declaredEncoding, "cp1252");
    std::string out;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < line.size() && chars < kMaxChars; ++chars) {
        if (utf8) {
            char32_t c = 0;
            const std::size_t length = base::DecodeUtf8(line, i, c);
            if (length) {
                out.append(line.substr(i, length));
                i += length;
            } else {
                out += '?';
                ++i;
            }
        } else if (cp1252) {
            out += base::Cp1252ToUtf8(line.substr(i, 1));
            ++i;
        } else {
            // ISO-8859-1 and US-ASCII: each byte is its own code point.
            base::AppendUtf8(out, static_cast<unsigned char>(line[i]));
            ++i;
        }
    }
    return out;
}

}  // namespace

std::string SourceLine(std::string_view bytes, std::size_t offset, std::string_view declaredEncoding) {
    bool bigEndian = false;
    if (DetectUtf16(bytes, bigEndian)) return Utf16SourceLine(Utf16Text{bytes, bigEndian}, offset);
    return ToUtf8(ByteLine(bytes, offset), declaredEncoding);
}

}  // namespace xml

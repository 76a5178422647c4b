#include "base/Text.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace base {

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the five unassigned ones, which
// map to the C1 control of the same value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char Cp1252Of(char32_t c) {
    // Outside 0x80..0x9F the code page gives each byte the code point of the same value.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i) {
        // The second test undoes the mapping of the unassigned bytes: U+0081 becomes 0x81 again,
        // but U+0080 becomes '?', because its slot holds the euro sign.
        if (kHigh[i] == c || (kHigh[i] == 0 && c == static_cast<char32_t>(0x80 + i)))
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

}  // namespace

// The caller keeps i below text.size(), as the first byte is read unchecked.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& c) noexcept {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    // 0xC0 and 0xC1 could only begin overlong forms, and bytes above 0xF4 only code points past
    // U+10FFFF, so they get length 0, as do stray continuation bytes.
    std::size_t length = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 && b0 < 0xF0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return 0;
    // The shift leaves the payload bits of the lead byte. For E2 82 AC the mask is 0x0F, and c
    // goes from 2 to 0x82 to 0x20AC.
    c = b0 & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // The minimum for each length rejects overlong forms that the lead byte lets through: E0 80 80
    // decodes to 0, below 0x800.
    if (c < kMin[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

// Writes c without checking that it is a valid code point. U+00E9 takes the second branch and
// gives C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace {

// The length of the ASCII run of `text` that starts at `from`: those bytes
// are the same in both encodings, and most text is nothing else.
std::size_t AsciiRun(std::string_view text, std::size_t from) noexcept {
    std::size_t i = from;
    // Eight bytes at a time while none has its high bit set.
    for (std::uint64_t block; text.size() - i >= 8; i += 8) {
        std::memcpy(&block, text.data() + i, 8);
        // The mask tests the high bit of all eight bytes at once, whatever the byte order. The
        // loop below then finds the exact place inside the block.
        if (block & 0x8080808080808080u) break;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    return i - from;
}

}  // namespace

bool IsAscii(std::string_view text) noexcept { return AsciiRun(text, 0) == text.size(); }

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        if (std::size_t run = AsciiRun(utf8, i)) {
            out.append(utf8.data() + i, run);
            i += run;
            continue;
        }
        char32_t c = 0;
        std::size_t length = DecodeUtf8(utf8, i, c);
        out += length ? Cp1252Of(c) : '?';
        // A malformed sequence costs one byte, so decoding resumes at the very next one: a text
        // ending in E2 82 gives two question marks.
        i += length ? length : 1;
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view cp1252) {
    std::string out;
    out.reserve(cp1252.size() + cp1252.size() / 4);
    for (std::size_t i = 0; i < cp1252.size();) {
        if (std::size_t run = AsciiRun(cp1252, i)) {
            out.append(cp1252.data() + i, run);
            i += run;
            continue;
        }
        unsigned char b = static_cast<unsigned char>(cp1252[i++]);
        char32_t c = b;
        // AsciiRun returned 0, so b is at least 0x80 and the index cannot be negative.
        if (b < 0xA0 && kHigh[b - 0x80] != 0) c = kHigh[b - 0x80];
        AppendUtf8(out, c);
    }
    return out;
}

std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size() + 32);
    std::size_t next = 0;
    // An index past the last argument yields empty text instead of reading outside the list.
    auto arg = [&](std::size_t index) -> std::string_view {
        return index < args.size() ? *(args.begin() + index) : std::string_view{};
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        // A percent sign at the very end of the pattern is copied as it is.
        if (c != '%' || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        char d = pattern[i + 1];
        if (d == '%') {
            out += '%';
            ++i;
        } else if (d == 's' || d == 'd') {
            out += arg(next++);
            ++i;
        } else if (d >= '0' && d <= '9') {
            std::size_t j = i + 1, index = 0;
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9')
                index = index * 10 + static_cast<std::size_t>(pattern[j++] - '0');
            if (j + 1 < pattern.size() && pattern[j] == ':' && (pattern[j + 1] == 's' || pattern[j + 1] == 'd')) {
                out += arg(index);
                // With "%1:s %s" the second placeholder takes argument 2, not argument 0.
                next = index + 1;
                i = j + 1;
            } else {
                // Only the percent sign is copied and i stays on it, so the digits follow as
                // ordinary text: "5%2x" comes out unchanged.
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

bool ParseInt64(std::string_view text, long long& value) {
    if (text.empty()) return false;
    // from_chars accepts a minus sign but no plus sign, so the plus is skipped here.
    std::size_t start = text[0] == '+' ? 1 : 0;
    if (start == text.size()) return false;
    auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    // The whole text must be consumed. After false, value may still have changed: "12x" stores 12.
    return ec == std::errc{} && end == text.data() + text.size();
}

namespace {
constexpr char LowerAscii(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr char UpperAscii(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
}  // namespace

// Both a and b must hold at least size bytes.
bool EqualsIgnoreCase(const char* a, const char* b, std::size_t size) noexcept {
    // Names compared are mostly written alike (environment variables, say):
    // those need no look at letter case.
    if (size == 0 || std::memcmp(a, b, size) == 0) return true;
    for (std::size_t i = 0; i < size; ++i)
        if (a[i] != b[i] && LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) noexcept {
    // The length test comes first, so that both compared pieces have the same length.
    return text.size() >= prefix.size() && EqualsIgnoreCase(prefix, text.substr(0, prefix.size()));
}

std::string ToUpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = UpperAscii(c);
    return out;
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

// The unsigned comparison keeps bytes from 0x80 up, which a signed char would make negative. The
// result points into the caller's text.
std::string_view Trim(std::string_view text) noexcept {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendHtmlEscaped(out, text);
    return out;
}

namespace {

// Whether any of the eight bytes of `block` is one of & < > ": each test
// finds a zero byte in the block XOR the character repeated.
bool HasHtmlSpecial(std::uint64_t block) noexcept {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    return hasZero(block ^ (kOnes * '&')) | hasZero(block ^ (kOnes * '<')) | hasZero(block ^ (kOnes * '>')) |
           hasZero(block ^ (kOnes * '"'));
}

}  // namespace

void AppendHtmlEscaped(std::string& out, std::string_view text) {
    // Pages are mostly text without markup characters: runs between them
    // are copied whole, and looked through eight bytes at a time.
    std::size_t runStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        for (std::uint64_t block; text.size() - i >= 8; i += 8) {
            std::memcpy(&block, text.data() + i, 8);
            if (HasHtmlSpecial(block)) break;
        }
        if (i >= text.size()) break;
        std::string_view reference;
        switch (text[i]) {
            case '&': reference = "&amp;"; break;
            case '<': reference = "&lt;"; break;
            case '>': reference = "&gt;"; break;
            case '"': reference = "&quot;"; break;
            default: ++i; continue;
        }
        out.append(text.data() + runStart, i - runStart);
        out += reference;
        runStart = ++i;
    }
    out.append(text.data() + runStart, text.size() - runStart);
}

}  // namespace base

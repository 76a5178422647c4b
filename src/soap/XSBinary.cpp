#include "soap/XSBinary.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "soap/XSValueError.h"

namespace soap {

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// What each byte is in a base64 text: its value, or one of these (wider
// than a byte, so that the values of four are or-ed without conversion).
constexpr std::int16_t kNotBase64 = -1, kSpace = -2, kPad = -3;
constexpr auto kBase64Values = [] {
    std::array<std::int16_t, 256> values{};
    values.fill(kNotBase64);
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<std::int16_t>(i);
    for (char c : {' ', '\t', '\r', '\n'}) values[static_cast<unsigned char>(c)] = kSpace;
    values['='] = kPad;
    return values;
}();

struct Decoded {
    bool Valid;
    bool Spaced;       // whitespace was skipped
    std::size_t Size;  // bytes
};

// Decodes `text` into `out` (room for text.size() / 4 * 3 bytes), or only
// checks it when `Write` is false.
template <bool Write>
Decoded DecodeBase64(std::string_view text, char* out) noexcept {
    unsigned group = 0;
    int count = 0;    // characters in the current group
    int padding = 0;  // "=" seen
    bool spaced = false;
    std::size_t size = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    while (p != end) {
        if (count == 0 && padding == 0) {
            // Whole groups of four characters of the alphabet, as nearly all
            // of a text is: four look-ups and three bytes, no state.
            while (end - p >= 4) {
                const int a = kBase64Values[p[0]], b = kBase64Values[p[1]], c = kBase64Values[p[2]],
                          d = kBase64Values[p[3]];
                if ((a | b | c | d) < 0) break;
                if constexpr (Write) {
                    const auto whole = static_cast<unsigned>(a << 18 | b << 12 | c << 6 | d);
                    out[size] = static_cast<char>(whole >> 16);
                    out[size + 1] = static_cast<char>((whole >> 8) & 0xFF);
                    out[size + 2] = static_cast<char>(whole & 0xFF);
                }
                size += 3;
                p += 4;
            }
            if (p == end) break;
        }
        const int value = kBase64Values[*p++];
        if (value >= 0) {
            if (padding > 0) return {false, spaced, 0};
            group = (group << 6) | static_cast<unsigned>(value);
            if (++count < 4) continue;
        } else if (value == kSpace) {
            spaced = true;
            continue;
        } else if (value == kPad) {
            // "=" stands only in the last one or two places of the last group.
            if (count < 2) return {false, spaced, 0};
            ++padding;
            if (++count < 4) continue;
        } else {
            return {false, spaced, 0};
        }
        group <<= 6 * padding;
        // The bits the padding leaves over must be zero, or two texts would
        // mean the same bytes.
        const unsigned unused = padding == 2 ? (group & 0xFFFF) : padding == 1 ? (group & 0xFF) : 0;
        if (unused != 0) return {false, spaced, 0};
        if constexpr (Write) {
            out[size] = static_cast<char>((group >> 16) & 0xFF);
            if (padding < 2) out[size + 1] = static_cast<char>((group >> 8) & 0xFF);
            if (padding < 1) out[size + 2] = static_cast<char>(group & 0xFF);
        }
        size += static_cast<std::size_t>(3 - padding);
        if (padding > 0) padding = 3;  // nothing may follow
        group = 0;
        count = 0;
    }
    return {count == 0, spaced, size};
}

}  // namespace

std::string ParseXSBase64(std::string_view text) {
    std::string bytes(text.size() / 4 * 3, '\0');
    const Decoded decoded = DecodeBase64<true>(text, bytes.data());
    if (!decoded.Valid) ThrowBadXSValue(text, "xsd:base64Binary");
    bytes.resize(decoded.Size);
    return bytes;
}

std::string CanonicalXSBase64(std::string_view text) {
    const Decoded decoded = DecodeBase64<false>(text, nullptr);
    if (!decoded.Valid) ThrowBadXSValue(text, "xsd:base64Binary");
    // Without whitespace, a text that reads is the one its bytes are
    // written as: the unused bits are zero and the padding is exact.
    if (!decoded.Spaced) return std::string(text);
    return FormatXSBase64(ParseXSBase64(text));
}

std::string FormatXSBase64(std::string_view bytes) {
    std::string out((bytes.size() + 2) / 3 * 4, '\0');
    char* at = out.data();
    auto byte = [&bytes](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        at[0] = kBase64Alphabet[(group >> 18) & 0x3F];
        at[1] = kBase64Alphabet[(group >> 12) & 0x3F];
        at[2] = kBase64Alphabet[(group >> 6) & 0x3F];
        at[3] = kBase64Alphabet[group & 0x3F];
        at += 4;
    }
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        unsigned group = byte(i) << 16;
        if (left == 2) group |= byte(i + 1) << 8;
        at[0] = kBase64Alphabet[(group >> 18) & 0x3F];
        at[1] = kBase64Alphabet[(group >> 12) & 0x3F];
        at[2] = left == 2 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=';
        at[3] = '=';
    }
    return out;
}

namespace {

// What each byte is in a hexBinary text: its value, or -1.
constexpr auto kHexValues = [] {
    std::array<std::int16_t, 256> values{};
    values.fill(-1);
    for (std::size_t i = 0; i < 10; ++i) values['0' + i] = static_cast<std::int16_t>(i);
    for (std::size_t i = 0; i < 6; ++i) {
        values['A' + i] = static_cast<std::int16_t>(10 + i);
        values['a' + i] = static_cast<std::int16_t>(10 + i);
    }
    return values;
}();

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Each byte of a hexBinary text as its canonical digit (a capital letter
// for either case), or 0 for a byte that is no digit.
constexpr auto kCanonicalHexDigits = [] {
    std::array<char, 256> digits{};
    for (std::size_t i = 0; i < 256; ++i)
        if (kHexValues[i] >= 0) digits[i] = kHexDigits[kHexValues[i]];
    return digits;
}();

// Each byte written as its two digits.
constexpr auto kHexPairs = [] {
    std::array<std::array<char, 2>, 256> pairs{};
    for (std::size_t i = 0; i < 256; ++i) pairs[i] = {kHexDigits[i >> 4], kHexDigits[i & 0xF]};
    return pairs;
}();

// The text without its surrounding whitespace, of an even length.
std::string_view HexDigitsOf(std::string_view sent) {
    const std::string_view text = TrimXSWhitespace(sent);
    if (text.size() % 2 != 0) ThrowBadXSValue(sent, "xsd:hexBinary");
    return text;
}

}  // namespace

std::string ParseXSHexBinary(std::string_view sent) {
    const std::string_view text = HexDigitsOf(sent);
    std::string bytes(text.size() / 2, '\0');
    const auto* digits = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = kHexValues[digits[2 * i]], low = kHexValues[digits[2 * i + 1]];
        if ((high | low) < 0) ThrowBadXSValue(sent, "xsd:hexBinary");
        bytes[i] = static_cast<char>(high << 4 | low);
    }
    return bytes;
}

std::string CanonicalXSHexBinary(std::string_view sent) {
    const std::string_view text = HexDigitsOf(sent);
    std::string canonical(text.size(), '\0');
    const auto* digits = reinterpret_cast<const unsigned char*>(text.data());
    char* out = canonical.data();
    char missing = 1;  // stays non-zero while every byte is a digit
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char digit = kCanonicalHexDigits[digits[i]];
        out[i] = digit;
        missing = static_cast<char>(missing & (digit != 0));
    }
    if (!missing) ThrowBadXSValue(sent, "xsd:hexBinary");
    return canonical;
}

std::string FormatXSHexBinary(std::string_view bytes) {
    std::string out(bytes.size() * 2, '\0');
    char* at = out.data();
    for (char c : bytes) {
        const std::array<char, 2>& pair = kHexPairs[static_cast<unsigned char>(c)];
        std::memcpy(at, pair.data(), 2);
        at += 2;
    }
    return out;
}

}  // namespace soap

/*
 * Turns byte strings into base64 or hexadecimal text and back. Base64 moves through a 24-bit group
 * in an unsigned, four characters against three bytes, while hexadecimal goes byte by byte. The
 * parsers leave through ThrowBadXSValue at the first fault, so a caller never receives partly
 * decoded bytes; the formatters accept any input, and empty input gives empty output in both
 * directions.
 */
#include "soap/XSBinary.h"

#include "base/HexDigit.h"
#include "soap/XSValueError.h"

namespace soap {

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) noexcept {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool IsXSWhitespace(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string ParseXSBase64(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    unsigned group = 0;
    int count = 0;    // characters in the current group
    int padding = 0;  // "=" seen
    for (char c : text) {
        if (IsXSWhitespace(c)) continue;
        // count includes the padding already taken. It is back at 0 once a group closes, so a "="
        // after the end fails the same test as one that opens a group.
        if (c == '=') {
            // "=" stands only in the last one or two places of the last group.
            if (count < 2) ThrowBadXSValue(text, "xsd:base64Binary");
            ++padding;
            ++count;
        } else {
            const int v = Base64Value(c);
            if (v < 0 || padding > 0) ThrowBadXSValue(text, "xsd:base64Binary");
            group = (group << 6) | static_cast<unsigned>(v);
            ++count;
        }
        if (count == 4) {
            // With padding the group holds fewer than 24 bits, so they are moved up to where the
            // byte shifts expect them. "TQ==" gives 19 * 64 + 16 = 0x4D0, shifted by 12 to
            // 0x4D0000, whose top byte is "M".
            group <<= 6 * padding;
            bytes += static_cast<char>((group >> 16) & 0xFF);
            if (padding < 2) bytes += static_cast<char>((group >> 8) & 0xFF);
            if (padding < 1) bytes += static_cast<char>(group & 0xFF);
            // The bits the padding leaves over must be zero, or two texts
            // would mean the same bytes.
            const unsigned unused = padding == 2 ? (group & 0xFFFF) : padding == 1 ? (group & 0xFF) : 0;
            // "TR==" would also yield "M", but it leaves 0x1000 in the low 16 bits and is refused.
            if (unused != 0) ThrowBadXSValue(text, "xsd:base64Binary");
            if (padding > 0) padding = 3;  // nothing may follow
            group = 0;
            count = 0;
        }
    }
    // A text that stops inside a group, such as "TWE", is refused; missing padding is not implied.
    if (count != 0) ThrowBadXSValue(text, "xsd:base64Binary");
    return bytes;
}

std::string FormatXSBase64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended over
        // the other bytes of the group.
        const unsigned group = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16 |
                               static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                               static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 2]));
        for (int shift = 18; shift >= 0; shift -= 6) out += kBase64Alphabet[(group >> shift) & 0x3F];
    }
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        // Absent bytes count as zero, which gives the zero unused bits ParseXSBase64 insists on:
        // the single byte 0x4D becomes "TQ==".
        unsigned group = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16;
        if (left == 2) group |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kBase64Alphabet[(group >> 18) & 0x3F];
        out += kBase64Alphabet[(group >> 12) & 0x3F];
        out += left == 2 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=';
        out += '=';
    }
    return out;
}

std::string ParseXSHexBinary(std::string_view sent) {
    const std::string_view text = TrimXSWhitespace(sent);
    // The even length also keeps text[i + 1] in range in the loop below.
    if (text.size() % 2 != 0) ThrowBadXSValue(sent, "xsd:hexBinary");
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = base::HexDigitValue(text[i]);
        const int low = base::HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) ThrowBadXSValue(sent, "xsd:hexBinary");
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

std::string FormatXSHexBinary(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // A negative char would index before the start of kHex.
        const auto b = static_cast<unsigned char>(c);
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
    return out;
}

}  // namespace soap

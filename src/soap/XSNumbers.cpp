#include "soap/XSNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "base/Text.h"
#include "soap/XSValueError.h"

namespace soap {

namespace {

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Digits from `pos`; returns the position after them.
std::size_t SkipDigits(std::string_view text, std::size_t pos) noexcept {
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    return pos;
}

// [+-]? (digits ("." digits?)? | "." digits), with an exponent when allowed.
bool IsDecimalNumber(std::string_view text, bool exponentAllowed) noexcept {
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const std::size_t integerStart = pos;
    pos = SkipDigits(text, pos);
    std::size_t digits = pos - integerStart;
    if (pos < text.size() && text[pos] == '.') {
        const std::size_t fractionStart = ++pos;
        pos = SkipDigits(text, pos);
        digits += pos - fractionStart;
    }
    if (digits == 0) return false;
    if (exponentAllowed && pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        const std::size_t exponentStart = pos;
        pos = SkipDigits(text, pos);
        if (pos == exponentStart) return false;
    }
    return pos == text.size();
}

template <class T>
T ParseFloating(std::string_view sent, std::string_view typeName) {
    const std::string_view text = TrimXSWhitespace(sent);
    // Encoders write the special values in other letter cases and spell
    // infinity out; no such text means anything else, so each is read.
    const std::string_view magnitude = !text.empty() && (text[0] == '+' || text[0] == '-') ? text.substr(1) : text;
    if (base::EqualsIgnoreCase(magnitude, "INF") || base::EqualsIgnoreCase(magnitude, "Infinity"))
        return text[0] == '-' ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    if (base::EqualsIgnoreCase(text, "NaN")) return std::numeric_limits<T>::quiet_NaN();
    if (!IsDecimalNumber(text, true)) ThrowBadXSValue(sent, typeName);
    // from_chars reads no "+" and rounds to nearest, as the schema does.
    const bool negative = text.front() == '-';
    const std::string_view digits = text.front() == '+' || negative ? text.substr(1) : text;
    T value{};
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number the type cannot hold is refused at either end: too large to
    // be finite, or so small that only zero is left of it (a subnormal is
    // still held). Rounding it to infinity or to zero would answer a value
    // the client did not send.
    if (error != std::errc{} || end != digits.data() + digits.size()) ThrowBadXSValue(sent, typeName);
    return negative ? -value : value;
}

template <class T>
std::string FormatFloating(T value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::int32_t ParseXSInt(std::string_view sent) {
    const std::string_view text = TrimXSWhitespace(sent);
    std::size_t pos = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++pos;
    if (pos == text.size() || SkipDigits(text, pos) != text.size()) ThrowBadXSValue(sent, "xsd:int");
    std::int32_t value = 0;
    // from_chars takes a "-" but no "+"; it refuses a value beyond 32 bits.
    const std::string_view digits = text[0] == '+' ? text.substr(1) : text;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size()) ThrowBadXSValue(sent, "xsd:int");
    return value;
}

std::string FormatXSInt(std::int32_t value) { return std::to_string(value); }

std::int16_t ParseXSShort(std::string_view sent) {
    const std::string_view text = TrimXSWhitespace(sent);
    std::size_t pos = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++pos;
    if (pos == text.size() || SkipDigits(text, pos) != text.size()) ThrowBadXSValue(sent, "xsd:short");
    std::int16_t value = 0;
    const std::string_view digits = text[0] == '+' ? text.substr(1) : text;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size()) ThrowBadXSValue(sent, "xsd:short");
    return value;
}

float ParseXSFloat(std::string_view text) { return ParseFloating<float>(text, "xsd:float"); }
std::string FormatXSFloat(float value) { return FormatFloating(value); }
double ParseXSDouble(std::string_view text) { return ParseFloating<double>(text, "xsd:double"); }
std::string FormatXSDouble(double value) { return FormatFloating(value); }

std::string ParseXSDecimal(std::string_view sent) {
    const std::string_view text = TrimXSWhitespace(sent);
    if (!IsDecimalNumber(text, false)) ThrowBadXSValue(sent, "xsd:decimal");
    std::string_view rest = text;
    const bool negative = rest.front() == '-';
    if (rest.front() == '+' || negative) rest.remove_prefix(1);
    const std::size_t point = rest.find('.');
    std::string_view integer = rest.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : rest.substr(point + 1);
    while (integer.size() > 1 && integer.front() == '0') integer.remove_prefix(1);
    bool zero = true;
    for (char c : integer) zero = zero && c == '0';
    for (char c : fraction) zero = zero && c == '0';
    std::string out;
    out.reserve(text.size() + 1);
    if (negative && !zero) out += '-';
    out += integer.empty() ? std::string_view("0") : integer;
    if (!fraction.empty()) {
        out += '.';
        out += fraction;
    }
    return out;
}

bool ParseXSBoolean(std::string_view sent) {
    const std::string_view text = TrimXSWhitespace(sent);
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    ThrowBadXSValue(sent, "xsd:boolean");
}

std::string_view FormatXSBoolean(bool value) noexcept { return value ? "true" : "false"; }

}  // namespace soap

#include "soap/XSNumbers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <system_error>
#include <type_traits>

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
    // Digits on either side of the point count together, so "5." and ".5" pass while "." and a
    // lone sign do not.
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
        // An exponent mark needs digits after it: "1e" and "1e+" are refused.
        if (pos == exponentStart) return false;
    }
    return pos == text.size();
}

// Powers of ten that float and double hold exactly.
constexpr float kFloatPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr double kDoublePowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

template <class T>
struct FloatingLimits;
template <>
struct FloatingLimits<float> {
    static constexpr std::uint64_t kExactIntegers = std::uint64_t{1} << 24;
    static constexpr const float* kPowersOfTen = kFloatPowersOfTen;
    static constexpr std::size_t kPowers = std::size(kFloatPowersOfTen);
};
template <>
struct FloatingLimits<double> {
    static constexpr std::uint64_t kExactIntegers = std::uint64_t{1} << 53;
    static constexpr const double* kPowersOfTen = kDoublePowersOfTen;
    static constexpr std::size_t kPowers = std::size(kDoublePowersOfTen);
};

// The common short number without exponent ("12.25"): its digits, read as an
// integer that the type holds exactly, divided by a power of ten that it
// holds exactly, is one correctly rounded operation, the same value the
// general reader gives. False for any other text, which that reader takes.
template <class T>
bool ParseShortDecimal(std::string_view text, T& value) noexcept {
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+')) ++p;
    std::uint64_t digits = 0;
    std::size_t count = 0;
    std::size_t fraction = 0;
    bool point = false;
    for (; p != end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            digits = digits * 10 + static_cast<unsigned>(c - '0');
            if (digits >= FloatingLimits<T>::kExactIntegers) return false;
            ++count;
            fraction += point;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (count == 0 || fraction >= FloatingLimits<T>::kPowers) return false;
    const T magnitude = static_cast<T>(digits) / FloatingLimits<T>::kPowersOfTen[fraction];
    value = negative ? -magnitude : magnitude;
    return true;
}

template <class T>
T ParseFloating(std::string_view sent, std::string_view typeName) {
    const std::string_view text = TrimXSWhitespace(sent);
    if (T value; ParseShortDecimal(text, value)) return value;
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

// The shortest form of a float that is a multiple of a small power of two
// below 2^24 ("12.25", "0.5", "1024"), written straight from its bits: the
// exact decimal value of such a float is the shortest text that reads back
// as it whenever every shorter decimal lies further from it than half its
// spacing, and the plain form is then no longer than the exponent form.
// Writes what std::to_chars writes, or answers 0 for a float of any other
// kind, which std::to_chars writes instead.
std::size_t FormatShortFloat(float value, char* out) noexcept {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char* p = out;
    if (bits >> 31) *p++ = '-';
    const std::uint32_t biased = (bits >> 23) & 0xFF;
    if ((bits & 0x7FFFFFFF) == 0) {
        *p++ = '0';
        return static_cast<std::size_t>(p - out);
    }
    // Subnormals, infinities and NaN, and magnitudes of 2^24 and above,
    // below 1/64 (whose plain form may be longer than the exponent form).
    if (biased == 0 || biased == 0xFF) return 0;
    const int exponent = static_cast<int>(biased) - 127;
    if (exponent >= 24 || exponent < -6) return 0;
    std::uint32_t mantissa = (bits & 0x7FFFFF) | 0x800000;  // value = mantissa * 2^(exponent - 23)
    int shift = exponent - 23;
    const int zeros = std::countr_zero(mantissa);
    mantissa >>= zeros;
    shift += zeros;
    char digits[24];
    std::size_t count = 0;
    if (shift >= 0) {
        // An integer: the plain form ("120000") is kept while no longer than
        // the exponent form ("1.2e+05"), as std::to_chars keeps it.
        std::uint32_t integer = mantissa << shift;
        std::size_t trailingZeros = 0;
        for (std::uint32_t n = integer; n % 10 == 0; n /= 10) ++trailingZeros;
        do {
            digits[count++] = static_cast<char>('0' + integer % 10);
            integer /= 10;
        } while (integer != 0);
        const std::size_t significant = count - trailingZeros;
        if (count > significant + (significant > 1 ? 1 : 0) + 4) return 0;
        while (count > 0) *p++ = digits[--count];
        return static_cast<std::size_t>(p - out);
    }
    // value = mantissa / 2^places = mantissa * 5^places / 10^places, whose
    // last digit is a 5: every decimal with fewer digits lies 5 * 10^-places
    // or further from it, which must exceed half the spacing of floats there,
    // 2^(exponent - 24).
    const int places = -shift;
    static constexpr double kTenths[] = {1, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10, 1e-11, 1e-12};
    // 2^(exponent - 24) built from its bits: a normal double for every
    // exponent taken here.
    const double halfSpacing = std::bit_cast<double>(static_cast<std::uint64_t>(exponent - 24 + 1023) << 52);
    if (places >= static_cast<int>(std::size(kTenths)) || !(halfSpacing < 5 * kTenths[places])) return 0;
    std::uint64_t scaled = mantissa;
    for (int i = 0; i < places; ++i) scaled *= 5;
    // Right to left: the fraction's digits (its leading zeros included),
    // the point, the integer's digits ("0" at least).
    char text[40];
    char* const end = text + sizeof text;
    char* at = end;
    for (int i = 0; i < places; ++i) {
        *--at = static_cast<char>('0' + scaled % 10);
        scaled /= 10;
    }
    *--at = '.';
    do {
        *--at = static_cast<char>('0' + scaled % 10);
        scaled /= 10;
    } while (scaled != 0);
    const auto length = static_cast<std::size_t>(end - at);
    std::memcpy(p, at, length);
    return static_cast<std::size_t>(p - out) + length;
}

template <class T>
std::string FormatFloating(T value) {
    if constexpr (std::is_same_v<T, float>) {
        char buffer[32];
        if (const std::size_t length = FormatShortFloat(value, buffer)) return std::string(buffer, length);
    }
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::int32_t ParseXSInt(std::string_view sent) {
    const std::string_view text = TrimXSWhitespace(sent);
    const bool negative = !text.empty() && text[0] == '-';
    std::size_t pos = !text.empty() && (text[0] == '+' || negative) ? 1 : 0;
    if (pos == text.size()) ThrowBadXSValue(sent, "xsd:int");
    // Digits by hand, leading zeros allowed: the magnitude stops growing
    // past the type's range, however long the text.
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 31;
    std::uint64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(text[pos])) - '0';
        if (digit > 9) ThrowBadXSValue(sent, "xsd:int");
        magnitude = magnitude * 10 + digit;
        if (magnitude > kLimit) ThrowBadXSValue(sent, "xsd:int");
    }
    if (!negative && magnitude == kLimit) ThrowBadXSValue(sent, "xsd:int");
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                              : static_cast<std::int64_t>(magnitude));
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

// Works on the text alone: "-007.50" becomes "-7.50", "+.5" becomes "0.5" and "5." becomes "5".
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
    // Both parts must be all zeros for the sign to go: "-0.00" becomes "0.00", while "-0.01" keeps
    // its sign.
    bool zero = true;
    for (char c : integer) zero = zero && c == '0';
    for (char c : fraction) zero = zero && c == '0';
    std::string out;
    // The result can be one character longer than the input, when a "0" is put before the point.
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
    // Letter case matters here, unlike for the special floating-point values: "TRUE" is refused.
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    ThrowBadXSValue(sent, "xsd:boolean");
}

std::string_view FormatXSBoolean(bool value) noexcept { return value ? "true" : "false"; }

}  // namespace soap

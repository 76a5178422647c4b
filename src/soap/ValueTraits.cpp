#include "soap/ValueTraits.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/Exception.h"
#include "base/Text.h"

namespace soap {

namespace {

// The text of a scalar value; an absent value (or an array) reads empty.
std::string_view TextOf(const CallValue& value) noexcept {
    // The view points into `value` and is valid only as long as that string is.
    const auto* text = std::get_if<std::string>(&value);
    return text ? std::string_view(*text) : std::string_view();
}

// Both pieces are converted to the code page of the format text, so the message is in one
// encoding: "12x" gives "'12x' n'est pas une valeur entière correcte".
[[noreturn]] void ThrowNotA(std::string_view text, std::string_view what) {
    throw base::EConvertError(base::Format(base::Utf8ToCp1252("'%s' n'est pas %s correcte"),
                                           {base::Utf8ToCp1252(text), base::Utf8ToCp1252(what)}));
}

std::int64_t IntegerOf(std::string_view text, std::int64_t low, std::int64_t high) {
    const std::string_view trimmed = base::Trim(text);
    // Only text without a single character counts as absent; blanks alone go on to the parser.
    if (trimmed.empty() && text.empty()) return 0;
    long long value = 0;
    // "+12" is parsed as "12", but "+-5" keeps its plus sign so that it does not turn into a valid
    // -5.
    std::string_view digits = trimmed;
    // XML Schema allows a leading "+".
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') digits.remove_prefix(1);
    // The bounds are inclusive. For a 32-bit target, 2147483648 fits the 64-bit `value` and is
    // refused by the comparison with `high`.
    if (!base::ParseInt64(digits, value) || value < low || value > high) ThrowNotA(text, "une valeur entière");
    return value;
}

}  // namespace

std::string ValueTraits<std::string>::FromValue(const CallValue& value) { return std::string(TextOf(value)); }

std::string ValueTraits<std::string>::FromValue(CallValue&& value) {
    auto* text = std::get_if<std::string>(&value);
    return text ? std::move(*text) : std::string();
}

WideString ValueTraits<WideString>::FromValue(const CallValue& value) { return WideString(TextOf(value)); }

WideString ValueTraits<WideString>::FromValue(CallValue&& value) {
    auto* text = std::get_if<std::string>(&value);
    return text ? WideString(std::move(*text)) : WideString();
}

CallValue ValueTraits<std::vector<WideString>>::ToValue(std::vector<WideString> value) {
    std::vector<std::string> items;
    items.reserve(value.size());
    for (WideString& item : value) items.emplace_back(std::move(item));
    return CallValue(std::move(items));
}

std::vector<WideString> ValueTraits<std::vector<WideString>>::FromValue(CallValue&& value) {
    std::vector<WideString> items;
    if (auto* list = std::get_if<std::vector<std::string>>(&value)) {
        items.reserve(list->size());
        for (std::string& item : *list) items.emplace_back(std::move(item));
    }
    return items;
}

std::vector<WideString> ValueTraits<std::vector<WideString>>::FromValue(const CallValue& value) {
    std::vector<WideString> items;
    if (const auto* list = std::get_if<std::vector<std::string>>(&value)) {
        items.reserve(list->size());
        for (const std::string& item : *list) items.emplace_back(item);
    }
    return items;
}

CallValue ValueTraits<std::int32_t>::ToValue(std::int32_t value) { return CallValue(std::to_string(value)); }

std::int32_t ValueTraits<std::int32_t>::FromValue(const CallValue& value) {
    // The converter's canonical text ("-12"), of at most nine digits, is
    // read here; any other text as IntegerOf reads it.
    const std::string_view text = TextOf(value);
    const std::size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() > sign && text.size() - sign <= 9) {
        std::int32_t magnitude = 0;
        std::size_t i = sign;
        for (; i < text.size(); ++i) {
            const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(text[i])) - '0';
            if (digit > 9) break;
            magnitude = magnitude * 10 + static_cast<std::int32_t>(digit);
        }
        if (i == text.size()) return sign ? -magnitude : magnitude;
    }
    return static_cast<std::int32_t>(
        IntegerOf(TextOf(value), std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

CallValue ValueTraits<std::int64_t>::ToValue(std::int64_t value) { return CallValue(std::to_string(value)); }

std::int64_t ValueTraits<std::int64_t>::FromValue(const CallValue& value) {
    return IntegerOf(TextOf(value), std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

CallValue ValueTraits<double>::ToValue(double value) {
    // Handled apart because to_chars would write "nan" and "inf", which are not the XML Schema
    // spellings.
    if (std::isnan(value)) return CallValue(std::string("NaN"));
    if (std::isinf(value)) return CallValue(std::string(value > 0 ? "INF" : "-INF"));
    // The shortest text that reads back as the same double.
    char buffer[32];
    // The longest shortest-form double takes 24 characters, as in "-2.2250738585072014e-308", so
    // the buffer always suffices.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;
    return CallValue(std::string(buffer, end));
}

double ValueTraits<double>::FromValue(const CallValue& value) {
    const std::string_view raw = TextOf(value);
    if (raw.empty()) return 0;
    std::string_view text = base::Trim(raw);
    if (text == "INF" || text == "+INF") return std::numeric_limits<double>::infinity();
    if (text == "-INF") return -std::numeric_limits<double>::infinity();
    if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
    // from_chars accepts no leading plus sign, so "+1.5" has to lose it first.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    double result = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    // Parsing must use up the whole text: "1.5x" stops at the x and throws, as does "1e999", which
    // is out of range.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) ThrowNotA(raw, "une valeur décimale");
    return result;
}

bool ValueTraits<bool>::FromValue(const CallValue& value) {
    const std::string_view raw = TextOf(value);
    const std::string_view text = base::Trim(raw);
    // `raw` is tested, not `text`, so blanks alone throw rather than read as false. The
    // comparisons are case-sensitive: "TRUE" throws too.
    if (raw.empty() || text == "false" || text == "0") return false;
    if (text == "true" || text == "1") return true;
    ThrowNotA(raw, "une valeur booléenne");
}

}  // namespace soap

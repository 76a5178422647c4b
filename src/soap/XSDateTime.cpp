/*
 * Reads a dateTime in one left-to-right pass of a Reader, then checks the ranges of the fields,
 * and writes one back from its fields. While parsing, ok carries the outcome: once it is false, no
 * further step is tried and the single throw near the end reports the text as it was sent. The
 * formatter checks nothing, so a value filled in by hand must already respect the ranges the
 * parser enforces.
 */
#include "soap/XSDateTime.h"

#include "soap/XSValueError.h"

namespace soap {

namespace {

constexpr std::string_view kTypeName = "xsd:dateTime";

bool IsLeapYear(std::int64_t year) noexcept {
    // Before year 1 the proleptic calendar has a year 0 the schema does not
    // name: -1 is the leap year 0.
    const std::int64_t y = year < 0 ? year + 1 : year;
    // The remainder of a negative y may be negative, but only its being zero matters: year -5
    // becomes y = -4, a leap year.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// month must be 1 to 12, as it indexes the table; ParseXSDateTime tests it first.
int DaysInMonth(std::int64_t year, int month) noexcept {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// A cursor over a text it does not own, which must outlive it. Take moves only on a match, but
// Digits leaves the position after the digits it managed to read, so a caller must give up after a
// failure instead of trying another form.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    bool AtEnd() const noexcept { return m_pos == m_text.size(); }
    bool Take(char c) noexcept {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    char Peek() const noexcept { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
    // Exactly `count` digits, or false.
    bool Digits(std::size_t count, int& value) noexcept {
        value = 0;
        for (std::size_t i = 0; i < count; ++i, ++m_pos) {
            if (m_pos >= m_text.size() || m_text[m_pos] < '0' || m_text[m_pos] > '9') return false;
            value = value * 10 + (m_text[m_pos] - '0');
        }
        return true;
    }
    // One digit or more, as text.
    std::string_view DigitRun() noexcept {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

// width is a minimum, so longer numbers are written whole. value must not be negative: -5 at width
// 4 would come out as "00-5", which is why callers write the sign themselves.
void AppendPadded(std::string& out, std::int64_t value, std::size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
}

}  // namespace

XSDateTime ParseXSDateTime(std::string_view sent) {
    const std::string_view text = TrimXSWhitespace(sent);
    Reader in(text);
    XSDateTime value;
    const bool negativeYear = in.Take('-');
    const std::string_view yearDigits = in.DigitRun();
    // Four digits at least; more only without a leading zero; 18 at most,
    // far beyond any calendar a peer uses, so the year fits.
    bool ok = yearDigits.size() >= 4 && yearDigits.size() <= 18 && (yearDigits.size() == 4 || yearDigits[0] != '0');
    std::int64_t year = 0;
    // Read only once its length is known to fit.
    if (ok)
        for (char c : yearDigits) year = year * 10 + (c - '0');
    // "0000" passes the length test above, but there is no year 0.
    ok = ok && year != 0;
    value.Year = negativeYear ? -year : year;
    // Each step advances the reader, so the order of these operands is the grammar itself. Exactly
    // two digits are taken per field: "2024-1-05" stops at the "-" after the 1.
    ok = ok && in.Take('-') && in.Digits(2, value.Month) && in.Take('-') && in.Digits(2, value.Day) && in.Take('T') &&
         in.Digits(2, value.Hour) && in.Take(':') && in.Digits(2, value.Minute) && in.Take(':') &&
         in.Digits(2, value.Second);
    if (ok && in.Take('.')) {
        std::string_view fraction = in.DigitRun();
        // Tested before the zeros are stripped: ".000" is valid and leaves Fraction empty, whereas
        // a bare "." is refused.
        ok = !fraction.empty();
        while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
        value.Fraction = std::string(fraction);
    }
    if (ok && !in.AtEnd()) {
        // Without this flag a time with no zone and one in UTC would look alike, as both have
        // ZoneMinutes 0.
        value.HasZone = true;
        if (in.Take('Z')) {
            value.ZoneMinutes = 0;
        } else {
            // Peeked before it is consumed, because Take tells only whether it matched, not which
            // sign it was.
            const char sign = in.Peek();
            int hours = 0, minutes = 0;
            ok = (in.Take('+') || in.Take('-')) && in.Digits(2, hours) && in.Take(':') && in.Digits(2, minutes) &&
                 minutes < 60 && (hours < 14 || (hours == 14 && minutes == 0));
            // The sign covers hours and minutes together: "-05:30" gives -(5 * 60 + 30) = -330.
            value.ZoneMinutes = (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
        }
        ok = ok && in.AtEnd();
    }
    // The month range must come before DaysInMonth, and the && guarantees it. Hour 24 passes only
    // as the exact end of the day, so 24:00:00.5 is refused.
    ok = ok && value.Month >= 1 && value.Month <= 12 && value.Day >= 1 &&
         value.Day <= DaysInMonth(value.Year, value.Month) && value.Minute < 60 && value.Second < 60 &&
         (value.Hour < 24 || (value.Hour == 24 && value.Minute == 0 && value.Second == 0 && value.Fraction.empty()));
    if (!ok) ThrowBadXSValue(sent, kTypeName);
    return value;
}

std::string FormatXSDateTime(const XSDateTime& value) {
    std::string out;
    out.reserve(32 + value.Fraction.size());
    if (value.Year < 0) out += '-';
    AppendPadded(out, value.Year < 0 ? -value.Year : value.Year, 4);
    out += '-';
    AppendPadded(out, value.Month, 2);
    out += '-';
    AppendPadded(out, value.Day, 2);
    out += 'T';
    AppendPadded(out, value.Hour, 2);
    out += ':';
    AppendPadded(out, value.Minute, 2);
    out += ':';
    AppendPadded(out, value.Second, 2);
    if (!value.Fraction.empty()) {
        out += '.';
        out += value.Fraction;
    }
    if (value.HasZone) {
        if (value.ZoneMinutes == 0) {
            out += 'Z';
        } else {
            // The sign is dropped before dividing, as the remainder of a negative offset would be
            // negative too: -330 is written "-", then 330 / 60 = 05 and 330 % 60 = 30.
            const int minutes = value.ZoneMinutes < 0 ? -value.ZoneMinutes : value.ZoneMinutes;
            out += value.ZoneMinutes < 0 ? '-' : '+';
            AppendPadded(out, minutes / 60, 2);
            out += ':';
            AppendPadded(out, minutes % 60, 2);
        }
    }
    return out;
}

}  // namespace soap

#include "web/HttpDate.h"

#include <climits>
#include <cstdint>
#include <cstdio>

namespace web {

namespace {

struct CivilDate {
    std::int64_t Year;
    int Month;  // 1 to 12
    int Day;    // 1 to 31
};

// The calendar date of a day counted from 1970-01-01, by the usual
// arithmetic on 400-year eras that starts the year in March, so that the
// leap day ends it. Computed here rather than by gmtime, whose time-zone
// machinery (the zone file reader, scanf, the converters) a static program
// would otherwise carry into every process.
CivilDate CivilFromDays(std::int64_t days) {
    days += 719468;  // days from 0000-03-01
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    const int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::int64_t FloorDivide(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

}  // namespace

std::string HttpDate(double secondsSinceEpoch) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Far beyond any year gmtime gives (and beyond what converts to an
    // integer at all, NaN included): no date.
    constexpr double kLimit = 1e17;
    if (!(secondsSinceEpoch > -kLimit && secondsSinceEpoch < kLimit)) return {};
    const auto seconds = static_cast<std::int64_t>(secondsSinceEpoch);
    const std::int64_t days = FloorDivide(seconds, 86400);
    const std::int64_t secondOfDay = seconds - days * 86400;
    const CivilDate date = CivilFromDays(days);
    if (date.Year - 1900 > INT_MAX || date.Year - 1900 < INT_MIN) return {};
    // 1970-01-01 was a Thursday.
    const auto weekday = static_cast<std::size_t>(days + 4 - FloorDivide(days + 4, 7) * 7);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04lld %02d:%02d:%02d GMT", kDays[weekday], date.Day,
                  kMonths[date.Month - 1], static_cast<long long>(date.Year), static_cast<int>(secondOfDay / 3600),
                  static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60));
    return buffer;
}

}  // namespace web

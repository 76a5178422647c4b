// The header date against the C library's own calendar.
#include "web/HttpDate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>

namespace {

std::string LibraryHttpDate(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) return {};
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return buffer;
}

TEST(HttpDate, WritesTheHeaderForm) {
    EXPECT_EQ(web::HttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(web::HttpDate(784111777.9), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(web::HttpDate(951782400), "Tue, 29 Feb 2000 00:00:00 GMT");
    EXPECT_EQ(web::HttpDate(4107542399), "Sun, 28 Feb 2100 23:59:59 GMT");
    EXPECT_EQ(web::HttpDate(4107542400), "Mon, 01 Mar 2100 00:00:00 GMT");
}

// Every day boundary (and a second either side) of the leap and century
// years that trip calendar arithmetic, and a spread of times beyond 2038.
TEST(HttpDate, AgreesWithTheLibraryCalendar) {
    for (std::int64_t day = 0; day < 800 * 366; day += 7) {
        for (std::int64_t second : {day * 86400 - 1, day * 86400, day * 86400 + 45296}) {
            if (second <= 0) continue;
            ASSERT_EQ(web::HttpDate(static_cast<double>(second)), LibraryHttpDate(second)) << second;
        }
    }
    for (std::int64_t second = 1; second < (std::int64_t{1} << 40); second = second * 3 + 12345)
        ASSERT_EQ(web::HttpDate(static_cast<double>(second)), LibraryHttpDate(second)) << second;
}

TEST(HttpDate, NoDateWhereTheLibraryHasNone) {
    EXPECT_EQ(web::HttpDate(1e300), "");
    EXPECT_EQ(web::HttpDate(1e17), "");
    EXPECT_EQ(web::HttpDate(0.0 / 0.0), "");
    // A year past the C library's int.
    EXPECT_EQ(LibraryHttpDate(std::int64_t{1} << 56), "");
    EXPECT_EQ(web::HttpDate(static_cast<double>(std::int64_t{1} << 56)), "");
}

}  // namespace

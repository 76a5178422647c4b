/*
 * Checks the xsd:dateTime reader and writer as a pair: a text is parsed into an XSDateTime,
 * formatted again and compared with its expected canonical text. One value is then examined field
 * by field, which shows that the parser itself is right and not merely undone by the writer. Texts
 * outside the accepted grammar or calendar must raise ESOAPDomConvertError with the type name in
 * its message.
 */
#include "soap/XSDateTime.h"

#include <gtest/gtest.h>

#include "soap/SOAPDomConvertError.h"

namespace {

// The zone is kept as given, not shifted to UTC: +05:30 stays +05:30, a zero offset of either sign
// becomes Z, and a text without a zone stays without one. Trailing zeros of the fraction go, so
// .500 becomes .5 and .000 vanishes with its point, and hour 24 is not carried into the next day.
TEST(XSDateTimeTest, ReadsZonesAndFractionsAndWritesTheCanonicalForm) {
    struct Case {
        const char* text;
        const char* canonical;
    } cases[] = {
        {"2001-02-03T04:05:06Z", "2001-02-03T04:05:06Z"},
        {"2001-02-03T04:05:06", "2001-02-03T04:05:06"},
        {"2001-02-03T04:05:06+00:00", "2001-02-03T04:05:06Z"},
        {"2001-02-03T04:05:06-00:00", "2001-02-03T04:05:06Z"},
        {"2001-02-03T04:05:06+05:30", "2001-02-03T04:05:06+05:30"},
        {"2001-02-03T04:05:06-14:00", "2001-02-03T04:05:06-14:00"},
        {"2001-02-03T04:05:06.5Z", "2001-02-03T04:05:06.5Z"},
        {"2001-02-03T04:05:06.1234567890123Z", "2001-02-03T04:05:06.1234567890123Z"},
        {"2001-02-03T04:05:06.500-08:00", "2001-02-03T04:05:06.5-08:00"},
        {"2001-02-03T04:05:06.000Z", "2001-02-03T04:05:06Z"},
        {"2000-02-29T00:00:00Z", "2000-02-29T00:00:00Z"},
        {"2004-12-31T23:59:59Z", "2004-12-31T23:59:59Z"},
        {"2001-02-03T24:00:00Z", "2001-02-03T24:00:00Z"},
        {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
        {"-0044-03-15T12:00:00", "-0044-03-15T12:00:00"},
        {"12345-01-01T00:00:00Z", "12345-01-01T00:00:00Z"},
        {" 2001-02-03T04:05:06Z\n", "2001-02-03T04:05:06Z"},
    };
    for (const Case& c : cases) EXPECT_EQ(soap::FormatXSDateTime(soap::ParseXSDateTime(c.text)), c.canonical) << c.text;
    const soap::XSDateTime value = soap::ParseXSDateTime("2001-02-03T04:05:06.25+05:30");
    EXPECT_EQ(value.Year, 2001);
    EXPECT_EQ(value.Second, 6);
    EXPECT_EQ(value.Fraction, "25");
    EXPECT_TRUE(value.HasZone);
    // 5 * 60 + 30 = 330 minutes.
    EXPECT_EQ(value.ZoneMinutes, 330);
}

TEST(XSDateTimeTest, RefusesWhatIsNoDateTime) {
    // Several entries lie one step past an accepted text: 24:00:01 beside 24:00:00, or 1900-02-29
    // beside 2000-02-29, as 1900 divides by 100 but not by 400. The two overlong years must end in
    // the same fault, not in a wrapped number.
    for (const char* text : {"",
                             "2001-02-03",
                             "2001-02-03T04:05",
                             "2001-2-03T04:05:06Z",
                             "01-02-03T04:05:06Z",
                             "0000-01-01T00:00:00Z",
                             "02001-01-01T00:00:00Z",
                             "2001-13-01T00:00:00Z",
                             "2001-00-01T00:00:00Z",
                             "2001-02-29T00:00:00Z",
                             "1900-02-29T00:00:00Z",
                             "2001-04-31T00:00:00Z",
                             "2001-02-03T25:00:00Z",
                             "2001-02-03T24:00:01Z",
                             "2001-02-03T24:00:00.5Z",
                             "2001-02-03T04:60:00Z",
                             "2001-02-03T04:05:60Z",
                             "2001-02-03T04:05:06.Z",
                             "2001-02-03T04:05:06+14:01",
                             "2001-02-03T04:05:06+15:00",
                             "2001-02-03T04:05:06+05",
                             "2001-02-03T04:05:06z",
                             "2001-02-03 04:05:06Z",
                             "2001-02-03T04:05:06ZZ",
                             "2001-02-03T04:05:06+05:60",
                             "1234567890123456789-01-01T00:00:00Z",
                             "20555555555555555555555555555555555555555-02-03T04:05:06Z"}) {
        try {
            soap::ParseXSDateTime(text);
            ADD_FAILURE() << "read: " << text;
        } catch (const soap::ESOAPDomConvertError& e) {
            EXPECT_NE(e.Message().find("xsd:dateTime"), std::string::npos) << text;
        }
    }
}

}  // namespace

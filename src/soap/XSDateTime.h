// The lexical form of xsd:dateTime: [-]YYYY-MM-DDThh:mm:ss[.fraction][zone],
// the zone "Z" or +hh:mm / -hh:mm. The value keeps the zone it was given
// (an offset is not folded into the clock time) and every digit of the
// fraction of a second, so an echoed value is the instant that was sent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace soap {

struct XSDateTime {
    std::int64_t Year = 1;  // never 0; negative before year 1
    int Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
    // The digits after the decimal point, without trailing zeros.
    std::string Fraction;
    bool HasZone = false;
    int ZoneMinutes = 0;  // east of UTC, -840..840
    bool operator==(const XSDateTime&) const = default;
};

// Raises ESOAPDomConvertError ("Requête SOAP incorrecte : ...") for a text
// that is not a dateTime, a day the month does not have included. The end
// of a day may be written 24:00:00 (no fraction), and is kept so.
XSDateTime ParseXSDateTime(std::string_view text);
// The canonical form: at least four year digits, the fraction only when it
// is not zero, a zero offset as "Z".
std::string FormatXSDateTime(const XSDateTime& value);

}  // namespace soap

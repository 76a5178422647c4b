// The date form of HTTP headers (Expires, Last-Modified).
#pragma once

#include <string>

namespace web {

// "Sun, 06 Nov 1994 08:49:37 GMT" for a time in seconds since 1970 (the
// fraction dropped), in the proleptic Gregorian calendar as the C
// library's gmtime counts it; empty where gmtime has no broken-down time
// for it (a year beyond its int).
std::string HttpDate(double secondsSinceEpoch);

}  // namespace web

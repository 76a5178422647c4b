// The short French page that goes with a request refused before it is
// served (a body or headers over their limits).
#pragma once

#include <string>
#include <string_view>

namespace web {

// `<html><head><title>HEADING</title></head><body><h1>HEADING</h1><P>TEXT</P></body></html>`,
// 8-bit text. Both are written as given: escape what comes from elsewhere.
std::string RefusalPage(std::string_view heading, std::string_view text);

}  // namespace web

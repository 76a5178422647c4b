// A request body held in a string, read the way a CGI request reads its
// standard input.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

#include "web/CGIApp.h"

namespace testsupport {

// Reads `body` in the pieces asked for, then 0. `body` must outlive the reader.
inline web::TReadFunction ReadFromString(const std::string& body) {
    auto offset = std::make_shared<std::size_t>(0);
    return [&body, offset](char* buffer, std::size_t count) -> long {
        const std::size_t n = std::min(count, body.size() - *offset);
        body.copy(buffer, n, *offset);
        *offset += n;
        return static_cast<long>(n);
    };
}

}  // namespace testsupport

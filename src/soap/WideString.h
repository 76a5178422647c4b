// Wide text as operations take and return it: UTF-8 in a string of its own
// type, so that a signature says which of the two string types it means
// (std::string is the 8-bit string, soap::WideString the wide one).
#pragma once

#include <string>
#include <utility>

namespace soap {

class WideString : public std::string {
public:
    using std::string::string;
    WideString() = default;
    explicit WideString(std::string utf8) noexcept : std::string(std::move(utf8)) {}
};

}  // namespace soap

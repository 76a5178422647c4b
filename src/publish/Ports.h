// The ports a WSDL document declares for one interface.
#pragma once

#include <string>
#include <vector>

namespace publish {

// One port: its name and its address. The text is 8-bit as the port-list
// file gives it, UTF-8 where a document is written; each owner says which.
struct TPort {
    std::string Name;
    std::string Address;
    bool operator==(const TPort&) const = default;
};

// In the order the document declares them.
using TPortList = std::vector<TPort>;

}  // namespace publish

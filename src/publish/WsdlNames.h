// The names both WSDL documents give an interface's operations, their
// parameters and their messages, from the invocation registry's external
// names. UTF-8 as the registry keeps them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "soap/IntfInfo.h"

namespace publish {

// The operation's external name.
std::string WsdlOperationName(const soap::InterfaceDescription& info, const soap::TIntfMethEntry& method);
// The parameter's external name within its operation.
std::string WsdlParameterName(const soap::InterfaceDescription& info, const soap::TIntfMethEntry& method,
                              const soap::TIntfParamEntry& param);
// What names an operation's messages: its external name and its position
// in the method table, which with "Request" or "Response" after them make
// the message names (SayHello0Request).
struct WsdlMessageNames {
    std::string OperationName;
    std::string Index;
};
// Those of every method, in method-table order.
std::vector<WsdlMessageNames> WsdlMessageNamesOf(const soap::InterfaceDescription& info);

}  // namespace publish

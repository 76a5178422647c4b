// The names both WSDL documents give an interface's operations, their
// parameters and their messages, from the invocation registry's external
// names. UTF-8 as the registry keeps them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "soap/IntfInfo.h"

namespace publish {

// The operation's external name.
std::string WsdlOperationName(const soap::InterfaceDescription& info, const soap::TIntfMethEntry& method);
// The parameter's external name within its operation.
std::string WsdlParameterName(const soap::InterfaceDescription& info, const soap::TIntfMethEntry& method,
                              const soap::TIntfParamEntry& param);
// The operation's external name, its position in the method table and
// `suffix` ("Request" or "Response"): SayHello0Request.
std::string WsdlMessageName(const soap::InterfaceDescription& info, std::size_t index, std::string_view suffix);

}  // namespace publish

// The WS-Inspection document: one service entry per published interface,
// each pointing at the interface's WSDL document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "soap/InvokeRegistry.h"

namespace publish {

// UTF-8, not indented; `scriptBaseURL` is 8-bit text.
std::string InspectionDocument(std::string_view scriptBaseURL, const std::vector<soap::InvRegIntfEntry>& interfaces);

}  // namespace publish

// The ports a WSDL document of one interface declares.
#pragma once

#include <string_view>

#include "publish/IniFiles.h"

namespace publish {

// The ports of the interface named `name` as it was requested: its section
// of the port-list file beside the executable, or one port `name` + "Port"
// at `scriptBaseURL` + "/soap/" + `name`. The file is read afresh on every
// call. Throws EFOpenError when the file exists but cannot be read. 8-bit
// text.
TPortList PortListFor(std::string_view scriptBaseURL, std::string_view name);

}  // namespace publish

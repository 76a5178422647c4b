// The UDDI version 1 inquiry interface, recorded in the registry without an
// implementing class.
#pragma once

#include "soap/IntfInfo.h"

namespace soap {

extern const InterfaceDescription kInquireSoapDescription;

// The unit's start-up step: records InquireSoap (the registry's first use).
void InquireV1Startup();

}  // namespace soap

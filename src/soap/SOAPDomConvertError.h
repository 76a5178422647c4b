// The converter's failure for a request it cannot read.
#pragma once

#include "base/Exception.h"

namespace soap {

BASE_DECLARE_EXCEPTION(ESOAPDomConvertError, base::Exception);

}  // namespace soap

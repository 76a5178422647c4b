// The failure that the web layer raises for its own faults.
#pragma once

#include "base/Exception.h"

namespace web {

BASE_DECLARE_EXCEPTION(EWebException, base::Exception);

}  // namespace web

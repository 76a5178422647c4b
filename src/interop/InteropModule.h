// Interop.cgi's web module: TWebModule1 with its stored settings, and the
// one setting its contract needs besides them.
#pragma once

#include "web/CGIApp.h"

web::TWebModuleClass InteropWebModuleClass();

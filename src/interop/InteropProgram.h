// Interop.cgi: the interoperability suite's InteropTestPortType beside the
// publisher, in Interop.cgi's web module.
#pragma once

#include "host/Program.h"

const host::Program& InteropProgram();

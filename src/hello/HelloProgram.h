// Hello.cgi: the IHello service beside the publisher, in TWebModule1.
#pragma once

#include "host/Program.h"

const host::Program& HelloProgram();

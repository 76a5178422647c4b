// The start-up steps of the services a program offers besides the
// platform's: each program (Hello.cgi, Interop.cgi) links one definition.
#pragma once

#include "web/CGIApp.h"

// Records the program's contracts and their classes in the invocation
// registry, after the platform's own.
void ProgramServicesStartup();

// The web module the program runs: TWebModule1 with its stored settings,
// which a program may adjust for what its contracts carry.
web::TWebModuleClass ProgramWebModuleClass();

// The start-up steps of the services a program offers besides the
// platform's: each program (Hello.cgi, Interop.cgi) links one definition.
#pragma once

// Records the program's contracts and their classes in the invocation
// registry, after the platform's own.
void ProgramServicesStartup();

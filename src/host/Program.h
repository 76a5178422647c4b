// What a program built on the host is: the name it goes by, the start-up
// step of its own services and the web module it runs. Each program
// (Hello.cgi, Interop.cgi) describes itself once; its main, the tests and the
// fuzzers start it through StartServices and RunProgram.
#pragma once

#include <string>
#include <string_view>

#include "web/CGIApp.h"

namespace host {

struct Program {
    // The name the program's messages give ("Hello.cgi"), whatever file it
    // was started from.
    std::string_view Name;
    // Records the program's contracts and their classes in the invocation
    // registry, after the platform's own; a program whose contracts use the
    // XML Schema value types sets up their codecs here first.
    void (*ServicesStartup)();
    // The web module the program runs: TWebModule1 with its stored
    // settings, which a program may adjust for what its contracts carry.
    web::TWebModuleClass (*ModuleClass)();
};

// The start-up steps, in their fixed order: the UDDI inquiry interface
// first (it creates the registries), then the publisher, whose names come
// from the executable's path, then the program's own services. Run once per
// process, before the first request.
void StartServices(const Program& program, const std::string& executablePath);

// The whole life of the process: one CGI request, or a FastCGI responder
// (supervisor or worker) when started as one. Returns the exit code.
int RunProgram(const Program& program, int argc, char** argv);

}  // namespace host

// The command line of a start that no web server made: the persistent
// mode's options, --version and --help, and the refusal of anything else.
// A CGI run never reads its arguments: a web server may pass words of the
// query string as arguments, and those must not change what the program
// does.
#pragma once

#include <optional>
#include <string>

#include "host/Program.h"

namespace host {

// What the program answers on its own, instead of serving.
struct CommandLineAnswer {
    std::string Text;
    bool ToStandardError = false;
    int ExitCode = 0;
};

// The answer to --version or --help (exit 0, on standard output), or the
// refusal of a word that is not one of the program's options or of an
// option without its value (a line that names it and the usage, on
// standard error, exit 2); nothing when the program is to serve: as a CGI
// run (`startedAsCgi`) whatever the arguments, or with the persistent
// mode's options, whose values FastCgiHost judges. `argv` holds `argc`
// words, the program's name first.
std::optional<CommandLineAnswer> AnswerCommandLine(const Program& program, int argc, const char* const* argv,
                                                   bool startedAsCgi);

}  // namespace host

// Lines for the web server's error log: details that help the
// administrator and must not reach the client (file paths, system errors).
// The program's entry point connects the writer to standard error; until
// then, and in tests that connect none, the lines go nowhere.
#pragma once

#include <functional>
#include <string_view>

namespace base {

// Receives one line, without its line end. Must not throw.
using TDiagnosticWriter = std::function<void(std::string_view line)>;

// Installs `writer` and answers the one it replaces.
TDiagnosticWriter SetDiagnosticWriter(TDiagnosticWriter writer);

// Hands `line` (UTF-8) to the installed writer, if any.
void WriteDiagnostic(std::string_view line) noexcept;

}  // namespace base

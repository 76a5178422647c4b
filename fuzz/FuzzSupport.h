// What the harnesses share: the program's start-up steps, one request cycle
// run in memory, and checks of what it wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzzsupport {

// Runs the start-up steps of the program once per process (the registry,
// the publisher's names, the Hello contract and class); StartUpInterop
// those of Interop.cgi (its contract and class instead of Hello's). A
// harness calls one of them.
void StartUp();
void StartUpInterop();

// One request cycle with `environment` and `body` as the process would get
// them; answers everything written to standard output.
std::string RunRequest(std::vector<std::pair<std::string, std::string>> environment, std::string body);

// The answer cut into its parts; aborts (a finding) when its framing is
// broken: a header block that does not end, a Content-Length that is not
// the body's length, a line break inside a header line.
struct Answer {
    int Status = 0;
    std::string ContentType;
    std::string Body;
};
Answer CheckFraming(std::string_view output);

// Aborts when `bytes` is not well-formed XML.
void CheckWellFormed(std::string_view bytes, std::string_view what);

// Stops the run with a message: the fuzzer records the input.
[[noreturn]] void Finding(std::string_view what, std::string_view detail = {});

}  // namespace fuzzsupport

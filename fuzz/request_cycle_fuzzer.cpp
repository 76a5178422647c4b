// The whole request cycle from an environment and a body. Input: lines
// "NAME=value" up to an empty line, then the body. Every answer must be
// framed soundly, and every XML answer well-formed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::StartUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::pair<std::string, std::string>> env = {{"SERVER_PROTOCOL", "HTTP/1.1"}};
    while (!text.empty()) {
        std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        if (line.empty()) break;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0) continue;
        // The body limit is the administrator's setting, not the client's.
        if (line.substr(0, eq) == "HELLO_MAX_REQUEST_BODY") continue;
        env.emplace_back(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
    }
    std::string output = fuzzsupport::RunRequest(std::move(env), std::string(text));
    fuzzsupport::Answer answer = fuzzsupport::CheckFraming(output);
    if (answer.ContentType.starts_with("text/xml"))
        fuzzsupport::CheckWellFormed(answer.Body, "XML answer is not well-formed");
    return 0;
}

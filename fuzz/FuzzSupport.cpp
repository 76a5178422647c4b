#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "hello/HelloProgram.h"
#include "host/Program.h"
#include "interop/InteropProgram.h"
#include "module/Unit1.h"
#include "web/CGIApp.h"
#include "xml/XMLDoc.h"

namespace fuzzsupport {

namespace {

// The module the started program runs.
web::TWebModuleClass (*g_moduleClass)() = WebModule1Class;

}  // namespace

// No port-list file exists beside these names.
void StartUp() {
    static bool done = (host::StartServices(HelloProgram(), "/nonexistent/fuzz/Hello.cgi"), true);
    (void)done;
}

void StartUpInterop() {
    static bool done = (host::StartServices(InteropProgram(), "/nonexistent/fuzz/Interop.cgi"),
                        g_moduleClass = InteropProgram().ModuleClass, true);
    (void)done;
}

std::string RunRequest(std::vector<std::pair<std::string, std::string>> environment, std::string body) {
    std::string output;
    auto input = std::make_shared<std::string>(std::move(body));
    auto position = std::make_shared<std::size_t>(0);
    // The environment is moved out when this callback runs, so only its first call gets the
    // variables.
    web::TCGIApplication application([&] {
        web::TCGIApplication::RequestChannels channels;
        channels.Environment = std::move(environment);
        // Hands out the body in pieces and then 0 for its end: a 10-byte body read 4 bytes at a
        // time gives 4, 4, 2, 0. The closure shares ownership of the text and the position, so
        // copies of it read on from the same place.
        channels.Read = [input, position](char* buffer, std::size_t count) -> long {
            std::size_t n = std::min(count, input->size() - *position);
            input->copy(buffer, n, *position);
            *position += n;
            return static_cast<long>(n);
        };
        channels.Write = [&output](std::string_view bytes) { output.append(bytes); };
        return channels;
    });
    application.Initialize();
    application.RegisterModuleClass(g_moduleClass());
    application.Run();
    return output;
}

void Finding(std::string_view what, std::string_view detail) {
    std::fprintf(stderr, "FINDING: %.*s\n%.*s\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(detail.size() > 2000 ? 2000 : detail.size()), detail.data());
    std::abort();
}

Answer CheckFraming(std::string_view output) {
    Answer answer;
    if (output.empty()) return answer;  // no protocol version: body only, or nothing
    std::size_t end = output.find("\r\n\r\n");
    if (end == std::string_view::npos) Finding("header block does not end", output);
    // Keeps the last header's line break, so the loop below finds an end for every line. For
    // "Status: 200 OK" alone, end is 14, the head is 16 bytes and the body starts at 18.
    std::string_view head = output.substr(0, end + 2);
    answer.Body = std::string(output.substr(end + 4));
    if (!head.starts_with("Status: ")) Finding("no status line", output);
    long long length = -1;
    std::size_t at = 0;
    while (at < head.size()) {
        std::size_t eol = head.find("\r\n", at);
        std::string_view line = head.substr(at, eol - at);
        // The split is at CR LF pairs, so what this catches is a lone CR or LF.
        if (line.find('\n') != std::string_view::npos || line.find('\r') != std::string_view::npos)
            Finding("line break inside a header line", head);
        if (at == 0) {
            answer.Status = std::atoi(std::string(line.substr(8, 3)).c_str());
        } else if (line.starts_with("Content-Length: ")) {
            length = std::atoll(std::string(line.substr(16)).c_str());
        } else if (line.starts_with("Content-Type: ")) {
            answer.ContentType = std::string(line.substr(14));
        } else if (line != "Content:" && line.find(": ") == std::string_view::npos) {
            Finding("header line without a name", head);
        }
        at = eol + 2;
    }
    // A length of -1 means that no Content-Length was seen, which is accepted only with an empty
    // body.
    if (length >= 0 && static_cast<std::size_t>(length) != answer.Body.size())
        Finding("Content-Length is not the body's length", output);
    if (length < 0 && !answer.Body.empty()) Finding("a body without Content-Length", output);
    return answer;
}

void CheckWellFormed(std::string_view bytes, std::string_view what) {
    try {
        (void)xml::Document::Parse(bytes);
    } catch (const std::exception& e) {
        Finding(what, std::string(e.what()) + "\n" + std::string(bytes));
    }
}

}  // namespace fuzzsupport

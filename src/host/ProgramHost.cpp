// The life of a program's process: one request (or a FastCGI responder).
// It hands the layers the real environment and the standard handles; only
// the host's files touch them, and the invokable objects' fatal-error line
// goes straight to standard error.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/CaughtFailure.h"
#include "base/Diagnostics.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "host/AccessLog.h"
#include "host/CommandLine.h"
#include "host/FastCgiHost.h"
#include "host/OneRequestMemory.h"
#include "host/Program.h"
#include "host/ServiceSettings.h"
#include "host/StandardHandles.h"
#include "web/CGIApp.h"

extern char** environ;

namespace {

std::string ExecutablePath() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer)
        throw EHostIOError(base::Utf8ToCp1252("Chemin de l'exécutable introuvable"));
    return std::string(buffer, static_cast<std::size_t>(n));
}

// The request of a CGI run: the process's own environment, standard input
// and standard output.
web::TCGIApplication::RequestChannels ProcessRequest() {
    if (fcntl(0, F_GETFD) < 0 || fcntl(1, F_GETFD) < 0)
        throw EHostIOError(base::Utf8ToCp1252("Descripteur d'entrée ou de sortie standard non valide"));
    web::TCGIApplication::RequestChannels channels;
    std::size_t count = 0;
    for (char** entry = environ; entry && *entry; ++entry) ++count;
    channels.Environment.reserve(count);
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view variable(*entry);
        std::size_t eq = variable.find('=');
        if (eq == std::string_view::npos) continue;
        channels.Environment.emplace_back(variable.substr(0, eq), variable.substr(eq + 1));
    }
    channels.Read = ReadStandardInput;
    channels.Write = WriteStandardOutput;
    return channels;
}

// HELLO_LOG_FAULTS in a CGI run: the answer's fault, if it is one, on the
// web server's error log (standard error), from the bytes written.
void LogFault(std::string_view programName, std::string_view answer) {
    const AnswerSummary summary = SummarizeAnswer(answer);
    if (summary.FaultCode.empty()) return;
    const char* method = std::getenv("REQUEST_METHOD");
    const char* script = std::getenv("SCRIPT_NAME");
    const char* pathInfo = std::getenv("PATH_INFO");
    const std::string path = std::string(script ? script : "") + (pathInfo ? pathInfo : "");
    WriteStandardErrorLine(std::string(programName) + ": " + FaultLogLine(summary, method ? method : "", path));
}

// The one diagnostic besides the response: a line on standard error, then
// exit code 1. The code address is not meaningful here and is written as zero.
int ReportAndFail(std::string_view programName, std::string_view className, std::string_view message) {
    std::string module(programName);
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n > 0 && static_cast<std::size_t>(n) < sizeof buffer) {
        std::string path(buffer, static_cast<std::size_t>(n));
        module = path.substr(path.find_last_of('/') + 1);
    }
    std::string dot = !message.empty() && message.back() != '.' ? "." : "";
    std::string text = base::Format(base::Utf8ToCp1252("Exception %s dans le module %s dans %s.\r\n%s%s\r\n"),
                                    {className, module, "00000000", message, dot});
    // Whoever reads standard error (the server's log, a terminal) reads UTF-8.
    std::string out = base::Cp1252ToUtf8(text) + "\r\n";
    (void)!write(2, out.data(), out.size());
    return 1;
}

// A start the operator's settings or options do not allow: one line that
// names the program and the problem, exit code 1. A CGI run answers its
// request with the server-error page too, so that the client is not left
// with the web server's guess.
int RefuseStart(std::string_view programName, const base::Exception& failure, bool cgiRun) {
    if (cgiRun) {
        try {
            WriteStandardOutput(web::ServerErrorPage(failure.ClassName(), failure.Message()));
        } catch (const base::Exception&) {
            // The line below is what remains.
        }
    }
    std::string line = std::string(programName) + ": " + failure.MessageUtf8() + "\n";
    (void)!write(2, line.data(), line.size());
    return 1;
}

// The answer is out once Run() returns: what is left to take apart is memory
// the system takes back with the process, so the process ends here without
// it. The sanitizer build returns and takes everything apart, for its leak
// check.
void EndServedProcess() {
#if !defined(__SANITIZE_ADDRESS__)
    std::_Exit(0);
#endif
}

}  // namespace

namespace host {

int RunProgram(const Program& program, int argc, char** argv) {
    // A client that goes away makes writes fail instead of killing the process.
    signal(SIGPIPE, SIG_IGN);
    base::SetDiagnosticWriter(WriteStandardErrorLine);
    bool cgiRun = false;
    try {
        // --version, --help and a command line that is not the program's,
        // answered before anything is set up. A plain CGI run (no
        // arguments) pays nothing for it.
        if (argc > 1) {
            const bool startedAsCgi = std::getenv("GATEWAY_INTERFACE") != nullptr;
            if (std::optional<CommandLineAnswer> answer = AnswerCommandLine(program, argc, argv, startedAsCgi)) {
                if (answer->ToStandardError) {
                    std::string_view text = answer->Text;
                    if (text.ends_with('\n')) text.remove_suffix(1);
                    WriteStandardErrorLine(text);
                } else {
                    WriteStandardOutput(answer->Text);
                }
                return answer->ExitCode;
            }
        }
        // FastCGI when started as a responder, else one CGI request. The
        // supervisor of persistent mode only starts workers.
        std::unique_ptr<FastCgiHost> fastCgi = FastCgiHost::ForThisStart(program.Name, argc, argv, environ);
        cgiRun = !fastCgi;
        // A responder and its supervisor live on: what a request frees
        // must be reused by the next.
        if (fastCgi) EndOneRequestMemory();
        const ServiceSettings settings = ReadServiceSettings(environ, !cgiRun);
        if (fastCgi) fastCgi->UseSettings(settings);
        if (fastCgi && fastCgi->Supervises()) return fastCgi->Supervise();
        std::function<web::TCGIApplication::RequestChannels()> request = ProcessRequest;
        if (fastCgi) request = [&fastCgi] { return fastCgi->CurrentRequest(); };
        // What the answer's fault line is read from: its start, where a
        // fault envelope fits.
        std::string written;
        constexpr std::size_t kReadBack = std::size_t{64} * 1024;
        if (!fastCgi && settings.LogFaults)
            request = [&written] {
                web::TCGIApplication::RequestChannels channels = ProcessRequest();
                channels.Write = [&written, write = std::move(channels.Write)](std::string_view bytes) {
                    if (written.size() < kReadBack) written.append(bytes.substr(0, kReadBack - written.size()));
                    write(bytes);
                };
                return channels;
            };
        // The application first, then the registries and what registers
        // itself in them, each before its first user.
        auto application = std::make_unique<web::TCGIApplication>(std::move(request), settings.MaxRequestBody);
        StartServices(program, ExecutablePath());

        application->Initialize();
        application->RegisterModuleClass(program.ModuleClass());
        if (fastCgi) return fastCgi->Serve(*application);
        application->Run();
        if (settings.LogFaults) LogFault(program.Name, written);
        EndServedProcess();
    } catch (const ESettingsError& failure) {
        return RefuseStart(program.Name, failure, cgiRun);
    } catch (const EFastCgiError& failure) {
        return RefuseStart(program.Name, failure, cgiRun);
    } catch (...) {
        int exitCode = 1;
        const bool worded = base::HandleCaughtFailure(
            [&](const base::Exception& e) { exitCode = ReportAndFail(program.Name, e.ClassName(), e.Message()); });
        return worded ? exitCode : ReportAndFail(program.Name, "Exception", "");
    }
    return 0;
}

}  // namespace host

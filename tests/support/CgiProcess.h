// Runs a program as the web server would run a CGI program: a chosen
// environment (nothing inherited), a body on standard input, and everything
// it writes captured.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct CgiResult {
    std::string Stdout;
    std::string Stderr;
    int ExitCode = -1;  // -1 when killed by a signal or timed out
    int Signal = 0;
    bool TimedOut = false;
    // Bytes of the body that the program's standard input took.
    std::size_t InputWritten = 0;
    // The most memory the process held at once (its peak resident set), in
    // KiB; 0 when the request went to a FastCGI instance.
    long PeakMemoryKiB = 0;
};

using Env = std::vector<std::pair<std::string, std::string>>;

// `program` defaults to the built Hello.cgi. Input that the program does not
// read is discarded; the run is killed after `timeoutSeconds`. When the
// environment variable HELLO_TEST_FASTCGI names the address of a running
// FastCGI instance, the same request goes to it instead (and a copy of the
// program gets an instance of its own for the request).
CgiResult RunCgi(const Env& env, const std::string& body = {}, const std::string& program = HELLO_CGI_PATH,
                 double timeoutSeconds = 20.0);

// How the web server's side of the pipes behaves, for the runs that need
// more than a prompt reader and writer.
struct PipeBehaviour {
    // Arguments after the program's name.
    std::vector<std::string> Arguments;
    // The program's own ends of standard input and output are non-blocking,
    // as some servers hand them over.
    bool NonBlocking = false;
    // Capacity of the standard-output pipe in bytes (0: the system's default).
    int OutputPipeSize = 0;
    // Nothing is read from standard output for this long after the start.
    double OutputDelaySeconds = 0;
    // Standard output is closed once this many bytes have been read.
    std::size_t CloseOutputAfter = static_cast<std::size_t>(-1);
    // The body's first `InputPauseAt` bytes are written, then nothing for
    // `InputPauseSeconds`, then the rest.
    std::size_t InputPauseAt = 0;
    double InputPauseSeconds = 0;
};
CgiResult RunCgi(const Env& env, const std::string& body, const PipeBehaviour& pipes,
                 const std::string& program = HELLO_CGI_PATH, double timeoutSeconds = 20.0);
// True when the process tests run through FastCGI (HELLO_TEST_FASTCGI set to
// the address of a running instance of the built program). Tests of what
// only a process of its own shows (its start-up, its system calls) skip then.
bool ThroughFastCgi();

// A GET-style environment: the usual CGI variables plus `extra` (which
// override the defaults of the same name; an empty value removes one).
Env CgiEnv(const std::string& method, const std::string& pathInfo, const Env& extra = {});

// A temporary directory with a copy of the program in it, removed on
// destruction; for tests that put files beside the executable.
class ProgramCopy {
public:
    ProgramCopy();
    ~ProgramCopy();
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;
    const std::string& Dir() const { return m_dir; }
    const std::string& Program() const { return m_program; }
    // Writes `name` in the directory.
    void WriteFile(const std::string& name, const std::string& content) const;

private:
    std::string m_dir;
    std::string m_program;
};

// The bytes of the Windows-1252 encoding of a UTF-8 literal's accented
// letters, for comparing page bytes: "trouvée" -> "trouv\xE9e".
std::string Cp1252(const std::string& utf8);

}  // namespace testsupport

#include "CgiProcess.h"

#include "FastCgiClient.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testsupport {

namespace {

// Adds the flag to those already set, because F_SETFL replaces them all.
void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

CgiResult RunCgi(const Env& env, const std::string& body, const std::string& program, double timeoutSeconds) {
    if (ThroughFastCgi()) {
        // The shared instance serves the built program the test runs (the
        // build starts one for Hello.cgi's tests and one for Interop.cgi's);
        // a copy of it (with files of its own beside it) gets an instance
        // for this one request.
        if (program == HELLO_CGI_PATH || program == INTEROP_CGI_PATH)
            return FastCgiRequest(std::getenv("HELLO_TEST_FASTCGI"), env, body, timeoutSeconds);
        // ProgramCopy names its copy Hello.cgi, which is how a copy is recognised here.
        if (std::filesystem::path(program).filename() == "Hello.cgi") {
            FastCgiInstance instance(program);
            CgiResult result = FastCgiRequest(instance.Address(), env, body, timeoutSeconds);
            // A good reply is not enough: the run also fails when the instance exits with anything
            // but 0.
            if (instance.Stop() != 0)
                throw std::runtime_error("FastCGI instance of " + program + " did not exit cleanly");
            return result;
        }
        throw std::runtime_error("cannot run " + program + " through FastCGI: the test needs a process of its own");
    }
    return RunCgi(env, body, PipeBehaviour{}, program, timeoutSeconds);
}

// Always a process of its own: the pipes' behaviour is what these runs test.
CgiResult RunCgi(const Env& env, const std::string& body, const PipeBehaviour& pipes, const std::string& program,
                 double timeoutSeconds) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe failed");
    if (pipes.OutputPipeSize > 0 && fcntl(out[1], F_SETPIPE_SZ, pipes.OutputPipeSize) < 0)
        throw std::runtime_error("F_SETPIPE_SZ failed");
    if (pipes.NonBlocking) {
        SetNonBlocking(in[0]);
        SetNonBlocking(out[1]);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);

    std::vector<std::string> envStrings;
    for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), pipes.Arguments.begin(), pipes.Arguments.end());
    std::vector<char*> argv;
    for (auto& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    }

    signal(SIGPIPE, SIG_IGN);
    SetNonBlocking(in[1]);
    SetNonBlocking(out[0]);
    SetNonBlocking(err[0]);

    CgiResult result;
    std::size_t written = 0;
    int inFd = in[1];
    if (body.empty()) {
        close(inFd);
        inFd = -1;
    }
    int outFd = out[0], errFd = err[0];
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::duration<double>(timeoutSeconds);
    const auto outputFrom = start + std::chrono::duration<double>(pipes.OutputDelaySeconds);
    const auto inputResumes = start + std::chrono::duration<double>(pipes.InputPauseSeconds);
    char buffer[65536];
    while (outFd >= 0 || errFd >= 0) {
        const auto now = std::chrono::steady_clock::now();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        if (left.count() <= 0) {
            result.TimedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        const bool inputPaused = pipes.InputPauseAt > 0 && written >= pipes.InputPauseAt && now < inputResumes;
        const bool outputHeld = now < outputFrom;
        int wait = static_cast<int>(left.count());
        if (inputPaused || outputHeld) wait = std::min(wait, 10);
        pollfd fds[3];
        int n = 0;
        if (inFd >= 0 && !inputPaused) fds[n++] = {inFd, POLLOUT, 0};
        if (outFd >= 0 && !outputHeld) fds[n++] = {outFd, POLLIN, 0};
        if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
        if (poll(fds, static_cast<nfds_t>(n), wait) < 0) continue;
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == inFd) {
                std::size_t end =
                    pipes.InputPauseAt > 0 && written < pipes.InputPauseAt ? pipes.InputPauseAt : body.size();
                ssize_t w = write(inFd, body.data() + written, end - written);
                if (w > 0) written += static_cast<std::size_t>(w);
                if (w < 0 || written == body.size()) {
                    close(inFd);
                    inFd = -1;
                }
            } else {
                int& fd = fds[i].fd == outFd ? outFd : errFd;
                std::string& sink = fds[i].fd == outFd ? result.Stdout : result.Stderr;
                ssize_t r = read(fd, buffer, sizeof buffer);
                if (r > 0) {
                    sink.append(buffer, static_cast<std::size_t>(r));
                    if (&fd == &outFd && result.Stdout.size() >= pipes.CloseOutputAfter) {
                        close(fd);
                        fd = -1;
                    }
                } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                    close(fd);
                    fd = -1;
                }
            }
        }
    }
    result.InputWritten = written;
    if (inFd >= 0) close(inFd);
    if (outFd >= 0) close(outFd);
    if (errFd >= 0) close(errFd);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.PeakMemoryKiB = usage.ru_maxrss;
    if (WIFEXITED(status)) {
        result.ExitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.Signal = WTERMSIG(status);
    }
    return result;
}

// Entries in extra are applied in order over the defaults: a new name is added, a known one is
// replaced, and an empty value removes the variable.
Env CgiEnv(const std::string& method, const std::string& pathInfo, const Env& extra) {
    Env env = {
        {"GATEWAY_INTERFACE", "CGI/1.1"}, {"SERVER_PROTOCOL", "HTTP/1.1"}, {"SERVER_SOFTWARE", "test"},
        {"REQUEST_METHOD", method},       {"PATH_INFO", pathInfo},         {"SCRIPT_NAME", "/Hello.cgi"},
        {"SERVER_NAME", "localhost"},     {"SERVER_PORT", "80"},           {"HTTP_HOST", "localhost"},
        {"REMOTE_ADDR", "127.0.0.1"},
    };
    for (const auto& [name, value] : extra) {
        bool replaced = false;
        for (auto it = env.begin(); it != env.end(); ++it) {
            if (it->first == name) {
                if (value.empty()) {
                    // Erasing invalidates the iterator, so the break below must leave the loop
                    // before it is advanced.
                    env.erase(it);
                } else {
                    it->second = value;
                }
                replaced = true;
                break;
            }
        }
        if (!replaced && !value.empty()) env.emplace_back(name, value);
    }
    return env;
}

ProgramCopy::ProgramCopy() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/hello-cgi-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    m_dir = pattern;
    m_program = m_dir + "/Hello.cgi";
    std::filesystem::copy_file(HELLO_CGI_PATH, m_program);
    std::filesystem::permissions(m_program, std::filesystem::perms::owner_all);
}

ProgramCopy::~ProgramCopy() {
    std::error_code ec;
    // The error_code form does not throw on a failed removal, which would end the program if it
    // left a destructor.
    std::filesystem::remove_all(m_dir, ec);
}

void ProgramCopy::WriteFile(const std::string& name, const std::string& content) const {
    std::ofstream(m_dir + "/" + name, std::ios::binary) << content;
}

// Handles ASCII and U+00A0 to U+00FF, where Windows-1252 equals the code point; longer sequences
// are copied byte by byte. é is C3 A9, and 0x40 + 0xA9 gives 0xE9; after C2 the second byte is
// already the result.
std::string Cp1252(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c == 0xC3 && i + 1 < utf8.size()) {
            out += static_cast<char>(0x40 + static_cast<unsigned char>(utf8[++i]));
        } else if (c == 0xC2 && i + 1 < utf8.size()) {
            out += utf8[++i];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace testsupport

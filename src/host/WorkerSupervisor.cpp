#include "host/WorkerSupervisor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/FastCgiWorker.h"
#include "host/ListeningSocket.h"
#include "host/ServiceStatus.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Signals reach the loop through a pipe, so that it waits in one place.
int g_wakeUp[2] = {-1, -1};
volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_replace = 0;
// Workers that asked for their replacement, as the signal handler saw them;
// the loop takes them and sets the slots back to 0.
constexpr int kAskSlots = 64;
volatile sig_atomic_t g_asked[kAskSlots] = {};

void OnSignal(int signal, siginfo_t* info, void*) {
    if (signal == SIGTERM || signal == SIGINT) g_stop = 1;
    if (signal == SIGHUP) g_replace = 1;
    if (signal == SIGUSR2 && info && info->si_pid > 0) {
        for (volatile sig_atomic_t& slot : g_asked)
            if (slot == 0) {
                slot = static_cast<sig_atomic_t>(info->si_pid);
                break;
            }
    }
    int saved = errno;
    (void)!write(g_wakeUp[1], "", 1);
    errno = saved;
}

void InstallHandlers() {
    if (pipe2(g_wakeUp, O_CLOEXEC | O_NONBLOCK) != 0) throw EFastCgiError("pipe: " + std::string(std::strerror(errno)));
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    // SIGUSR2 is a worker's request for its replacement (from any other
    // process it is ignored); SIGUSR1 has no meaning and is ignored rather
    // than left to end the service.
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGUSR2}) sigaction(signal, &action, nullptr);
    signal(SIGUSR1, SIG_IGN);
}

void Report(const std::string& programName, const std::string& line) {
    std::string text = programName + ": " + line + "\n";
    (void)!write(2, text.data(), text.size());
}

struct Worker {
    Clock::time_point Started;
    bool Current = true;
};

std::string PidList(const std::vector<pid_t>& pids) {
    std::string list;
    for (pid_t pid : pids) {
        if (!list.empty()) list += ' ';
        list += std::to_string(pid);
    }
    return list;
}

class Supervisor {
public:
    Supervisor(const SupervisorSettings& settings, ServiceStatus& status) : m_settings(settings), m_status(status) {
        for (char** entry = environ; entry && *entry; ++entry)
            if (std::strncmp(*entry, kWorkerVariable, std::strlen(kWorkerVariable)) != 0 &&
                std::strncmp(*entry, kSupervisorVariable, std::strlen(kSupervisorVariable)) != 0 &&
                std::strncmp(*entry, kStatusTableVariable, std::strlen(kStatusTableVariable)) != 0)
                m_environment.push_back(*entry);
        m_workerEntry = std::string(kWorkerVariable) + "=1";
        m_environment.push_back(m_workerEntry.data());
        m_supervisorEntry = std::string(kSupervisorVariable) + "=" + std::to_string(getpid());
        m_environment.push_back(m_supervisorEntry.data());
        m_statusEntry = std::string(kStatusTableVariable) + "=" + std::to_string(m_status.Descriptor());
        m_environment.push_back(m_statusEntry.data());
        m_environment.push_back(nullptr);
    }

    int Run(ListeningSocket* socketFile) {
        for (unsigned i = 0; i < m_settings.Workers; ++i) Start();
        bool stopping = false;
        for (;;) {
            int timeout = m_pendingStarts.empty() ? -1 : 100;
            pollfd entry{g_wakeUp[0], POLLIN, 0};
            poll(&entry, 1, timeout);
            char drain[64];
            while (read(g_wakeUp[0], drain, sizeof drain) > 0) {
            }
            Reap(stopping);
            TakeReplacementRequests(stopping);
            if (g_stop && !stopping) {
                stopping = true;
                m_pendingStarts.clear();
                // No new connection by the path; the workers take what is
                // queued, then close their copies of the socket.
                if (socketFile) socketFile->RemoveFile();
                for (auto& [pid, worker] : m_workers) kill(pid, SIGTERM);
                if (socketFile)
                    socketFile->Close();
                else
                    close(m_settings.ListenDescriptor);
            }
            if (g_replace && !stopping) {
                g_replace = 0;
                // The new set accepts before the old one stops accepting.
                std::vector<pid_t> old;
                for (auto& [pid, worker] : m_workers)
                    if (worker.Current) {
                        worker.Current = false;
                        old.push_back(pid);
                    }
                m_pendingStarts.clear();
                std::vector<pid_t> started;
                for (unsigned i = 0; i < m_settings.Workers; ++i)
                    if (const pid_t pid = Start()) started.push_back(pid);
                for (pid_t pid : old) kill(pid, SIGTERM);
                Report(m_settings.Name, "reload (SIGHUP): workers " + PidList(started) + " started, workers " +
                                            PidList(old) + " stopping");
            }
            const auto now = Clock::now();
            while (!stopping && !m_pendingStarts.empty() && m_pendingStarts.front() <= now) {
                m_pendingStarts.erase(m_pendingStarts.begin());
                Start();
            }
            if (stopping && m_workers.empty()) return 0;
        }
    }

private:
    // The new worker's process id; 0 when it could not be started (tried
    // again in a second).
    pid_t Start() {
        const pid_t parent = getpid();
        // Held back across the fork: a signal meant for the supervisor must
        // not run its handler in the child, and a SIGTERM sent to the new
        // worker before it runs the program must still end it.
        sigset_t all, previous;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &previous);
        pid_t pid = fork();
        if (pid != 0) sigprocmask(SIG_SETMASK, &previous, nullptr);
        if (pid < 0) {
            Report(m_settings.Name, std::string("cannot start a worker: ") + std::strerror(errno));
            m_pendingStarts.push_back(Clock::now() + std::chrono::seconds(1));
            return 0;
        }
        if (pid == 0) {
            // The worker ends with the supervisor, however that ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(0);
            for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) ::signal(signal, SIG_DFL);
            // Ignored from the start: one that comes while the worker starts
            // must not end it.
            ::signal(SIGUSR2, SIG_IGN);
            // SIGTERM and SIGINT stay held back across the exec until the
            // worker has its handler: one sent while it starts is not lost.
            sigset_t held;
            sigemptyset(&held);
            sigaddset(&held, SIGTERM);
            sigaddset(&held, SIGINT);
            sigprocmask(SIG_SETMASK, &held, nullptr);
            if (dup2(m_settings.ListenDescriptor, 0) < 0) _exit(127);
            char* argv[] = {const_cast<char*>(m_settings.Program.c_str()), nullptr};
            execve(m_settings.Program.c_str(), argv, m_environment.data());
            _exit(127);
        }
        m_workers[pid] = Worker{Clock::now(), true};
        return pid;
    }

    // A worker that stopped accepting by itself gets its replacement now;
    // it finishes with its connections as an old one.
    void TakeReplacementRequests(bool stopping) {
        for (volatile sig_atomic_t& slot : g_asked) {
            const pid_t pid = static_cast<pid_t>(slot);
            if (pid == 0) continue;
            slot = 0;
            auto found = m_workers.find(pid);
            if (found == m_workers.end() || !found->second.Current) continue;
            found->second.Current = false;
            if (stopping) continue;
            const pid_t replacement = Start();
            Report(m_settings.Name, "worker " + std::to_string(pid) +
                                        " stops by itself (recycled, or out of memory): " +
                                        (replacement ? "worker " + std::to_string(replacement) + " started in its place"
                                                     : std::string("its replacement starts in a second")));
        }
    }

    void Reap(bool stopping) {
        int status = 0;
        for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG)) > 0;) {
            auto found = m_workers.find(pid);
            if (found == m_workers.end()) continue;
            const Worker worker = found->second;
            m_workers.erase(found);
            // Its figures stay in the service's totals.
            m_status.Retire(pid);
            const bool recycled = WIFEXITED(status) && WEXITSTATUS(status) == FastCgiWorker::kRecycledExitStatus;
            const bool clean = recycled || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
            const std::string ended =
                "worker " + std::to_string(pid) +
                (recycled              ? std::string(" recycled")
                 : WIFSIGNALED(status) ? " killed by signal " + std::to_string(WTERMSIG(status))
                                       : " ended with status " + std::to_string(WEXITSTATUS(status)));
            if (!worker.Current || stopping) {
                // Its replacement, if any, was reported when it started.
                if (!clean && !stopping) Report(m_settings.Name, ended);
                continue;
            }
            // One that ends as soon as it starts, whatever its status (a
            // program that does not serve, say), is not restarted in a tight
            // loop; one recycled after its quota of requests is replaced at
            // once.
            const auto now = Clock::now();
            const bool quickEnd = !recycled && now - worker.Started < std::chrono::seconds(1);
            pid_t replacement = 0;
            if (quickEnd)
                m_pendingStarts.push_back(now + std::chrono::seconds(1));
            else
                replacement = Start();
            Report(m_settings.Name, ended + ": " +
                                        (replacement ? "worker " + std::to_string(replacement) + " started in its place"
                                                     : std::string("its replacement starts in a second")));
        }
    }

    const SupervisorSettings& m_settings;
    ServiceStatus& m_status;
    std::string m_statusEntry;
    std::vector<char*> m_environment;
    std::string m_workerEntry;
    std::string m_supervisorEntry;
    std::map<pid_t, Worker> m_workers;
    std::vector<Clock::time_point> m_pendingStarts;
};

}  // namespace

int SuperviseWorkers(const SupervisorSettings& settings, ListeningSocket* socketFile) {
    InstallHandlers();
    // Room for the current set, a new one during a reload, and some that
    // stop meanwhile; a worker that finds no row counts for itself alone.
    ServiceStatus status = ServiceStatus::Create(settings.Name, std::size_t{settings.Workers} * 2 + 16);
    Supervisor supervisor(settings, status);
    return supervisor.Run(socketFile);
}

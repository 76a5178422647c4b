#include "host/FastCgiHost.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/Text.h"
#include "host/AccessLog.h"
#include "host/FastCgiWorker.h"
#include "host/WorkerSupervisor.h"

namespace {

// Standard input of a responder started by a web server, a spawner or the
// supervisor; the first socket systemd hands over.
constexpr int kStandardInput = 0;
constexpr int kFirstActivatedSocket = 3;

[[noreturn]] void Fail(const std::string& utf8) { throw EFastCgiError(base::Utf8ToCp1252(utf8)); }

bool IsListeningSocket(int fd) {
    int listening = 0;
    socklen_t size = sizeof listening;
    return getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening;
}

const char* Variable(char** environment, std::string_view name) {
    // Compared in place: measuring every variable first would read each
    // one whole, for every name asked, in every process.
    for (char** entry = environment; entry && *entry; ++entry)
        if (std::strncmp(*entry, name.data(), name.size()) == 0 && (*entry)[name.size()] == '=')
            return *entry + name.size() + 1;
    return nullptr;
}

unsigned ParseWorkers(const std::string& text) {
    long long value = 0;
    if (text.find_first_not_of("0123456789") != std::string::npos || !base::ParseInt64(text, value) || value < 1 ||
        value > 1024)
        Fail("Nombre de processus non valide : « " + text + " » (de 1 à 1024)");
    return static_cast<unsigned>(value);
}

unsigned Cores() {
    // The C library's count, which std::thread would give too, without
    // linking the thread machinery into a program that starts no thread.
    int n = get_nprocs();
    return n > 0 ? static_cast<unsigned>(n) : 1;
}

std::string ProgramPath(const char* argv0) {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n > 0 && static_cast<std::size_t>(n) < sizeof buffer) {
        std::string path(buffer, static_cast<std::size_t>(n));
        // Replaced on disk since it started (an upgrade): the name still
        // leads to the new program.
        constexpr std::string_view kDeleted = " (deleted)";
        if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
        return path;
    }
    return argv0 ? argv0 : "";
}

std::string Usage(std::string_view programName) {
    return "usage : " + std::string(programName) +
           " [--fastcgi SOCKET-PATH|IPV4:PORT|[IPV6]:PORT] [--workers N] [--socket-mode MODE] [--socket-group GROUP]";
}

}  // namespace

std::unique_ptr<FastCgiHost> FastCgiHost::ForThisStart(std::string_view programName, int argc, char** argv,
                                                       char** environment) {
    const bool onStandardInput = IsListeningSocket(kStandardInput);
    if (onStandardInput) {
        const char* worker = Variable(environment, kWorkerVariable);
        if (worker && std::string_view(worker) == "1") {
            FastCgiWorker::InstallSignalHandlers();
            std::unique_ptr<FastCgiHost> host(new FastCgiHost());
            host->m_listenSocket = kStandardInput;
            host->m_name = programName;
            long long supervisor = 0;
            const char* supervisorText = Variable(environment, kSupervisorVariable);
            if (supervisorText && base::ParseInt64(supervisorText, supervisor) && supervisor > 0)
                host->m_supervisor = static_cast<pid_t>(supervisor);
            long long table = -1;
            const char* tableText = Variable(environment, kStatusTableVariable);
            if (tableText && base::ParseInt64(tableText, table) && table > 2 && table < 65536)
                host->m_statusTable = static_cast<int>(table);
            return host;
        }
    }
    // A plain CGI run (no socket, no arguments) costs one look at the
    // environment here.
    const char* listenPid = Variable(environment, "LISTEN_PID");
    if (!onStandardInput && !listenPid && argc < 2) return nullptr;
    const bool cgi = Variable(environment, "GATEWAY_INTERFACE") != nullptr;
    const char* listenFds = Variable(environment, "LISTEN_FDS");
    // Meant for this process when LISTEN_PID names it; then exactly one
    // socket, since only one is served (others would hang their clients).
    const bool forThisProcess = listenPid && std::string_view(listenPid) == std::to_string(getpid());
    const bool activated = forThisProcess && listenFds && std::string_view(listenFds) != "0";
    if (activated && std::string_view(listenFds) != "1")
        Fail("LISTEN_FDS : valeur « " + std::string(listenFds) +
             " » non valide (1 : ce programme sert une seule socket d'écoute)");
    auto isOption = [](std::string_view word) {
        return word == "--fastcgi" || word == "--workers" || word == "--socket-mode" || word == "--socket-group";
    };
    // Without a socket, only our own options make a responder: any other
    // words are a CGI run's arguments.
    if (!onStandardInput && !activated && (cgi || argc < 2 || !isOption(argv[1]))) return nullptr;

    std::optional<std::string> address;
    std::optional<unsigned> workers;
    SocketFileSettings file;
    bool fileOption = false;
    if (!cgi) {
        std::vector<std::string_view> seen;
        for (int i = 1; i < argc; ++i) {
            std::string_view option(argv[i]);
            if (i + 1 >= argc || !isOption(option)) throw EFastCgiError(Usage(programName));
            // Given twice, one of the two would be silently dropped.
            if (std::find(seen.begin(), seen.end(), option) != seen.end())
                Fail(std::string(option) + " : option donnée deux fois");
            seen.push_back(option);
            std::string value = argv[++i];
            if (option == "--fastcgi") {
                if (value.empty()) throw EFastCgiError(Usage(programName));
                address = value;
            } else if (option == "--workers") {
                workers = ParseWorkers(value);
            } else if (option == "--socket-mode") {
                file.Mode = ParseSocketMode(value);
                fileOption = true;
            } else {
                file.Group = ParseSocketGroup(value);
                fileOption = true;
            }
        }
    }
    if (address && (onStandardInput || activated)) Fail("--fastcgi : le programme a déjà reçu sa socket d'écoute");
    if (!address && !onStandardInput && !activated)
        Fail("Aucune socket d'écoute : --fastcgi ADRESSE, ou une socket reçue sur l'entrée standard ou de systemd");
    if (fileOption && (!address || address->find('/') == std::string::npos))
        Fail("--socket-mode et --socket-group ne valent que pour une socket Unix ouverte par --fastcgi");

    std::unique_ptr<FastCgiHost> host(new FastCgiHost());
    host->m_supervises = true;
    host->m_name = programName;
    host->m_program = ProgramPath(argv[0]);
    if (activated) {
        if (!IsListeningSocket(kFirstActivatedSocket))
            Fail("LISTEN_FDS : le descripteur 3 n'est pas une socket d'écoute");
        fcntl(kFirstActivatedSocket, F_SETFD, FD_CLOEXEC);
        // Meant for this process only, not for the workers.
        unsetenv("LISTEN_PID");
        unsetenv("LISTEN_FDS");
        unsetenv("LISTEN_FDNAMES");
        host->m_listenSocket = kFirstActivatedSocket;
        host->m_workers = workers.value_or(Cores());
    } else if (onStandardInput) {
        // The web server or spawner that handed over the socket manages the
        // processes itself, unless told otherwise.
        host->m_listenSocket = kStandardInput;
        host->m_workers = workers.value_or(1);
    } else {
        host->m_ownSocket.emplace(ListeningSocket::Open(*address, file));
        host->m_listenSocket = host->m_ownSocket->Descriptor();
        host->m_workers = workers.value_or(Cores());
    }
    return host;
}

FastCgiHost::~FastCgiHost() = default;

void FastCgiHost::UseSettings(const ServiceSettings& settings) {
    m_settings = settings;
    // A log the workers could not open stops the service at its start,
    // not each worker in turn.
    if (m_supervises && !m_settings.AccessLog.empty()) AccessLog::Open(m_settings.AccessLog);
    if (!m_supervises && !m_worker)
        m_worker = std::make_unique<FastCgiWorker>(m_listenSocket, m_name, m_settings, m_supervisor, m_statusTable);
}

int FastCgiHost::Supervise() {
    SupervisorSettings settings;
    settings.ListenDescriptor = m_listenSocket;
    settings.Workers = m_workers;
    settings.Name = m_name;
    settings.Program = m_program;
    return SuperviseWorkers(settings, m_ownSocket ? &*m_ownSocket : nullptr);
}

web::TCGIApplication::RequestChannels FastCgiHost::CurrentRequest() { return m_worker->CurrentRequest(); }

int FastCgiHost::Serve(web::TCGIApplication& application) { return m_worker->Serve(application); }

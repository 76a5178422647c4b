#include "host/CommandLine.h"

#include <gnu/libc-version.h>

#include <array>
#include <initializer_list>
#include <string_view>

#include "host/BuildInfo.h"
#include "host/ServiceSettings.h"
#include "xml/ExpatParser.h"

namespace {

struct Option {
    std::string_view Name;
    std::string_view ValueName;  // empty: the option takes no value
    std::string_view Meaning;
};

// The persistent mode's options, which FastCgiHost reads, then the
// program's own.
constexpr std::array kOptions{
    Option{"--fastcgi", "ADRESSE",
           "écoute sur ADRESSE : un chemin de socket Unix (avec un /),\n"
           "                        ou IPV4:PORT ou [IPV6]:PORT, numériques"},
    Option{"--workers", "N",
           "processus qui servent les connexions, de 1 à 1024 (par défaut :\n"
           "                        le nombre de processeurs ; 1 pour une socket reçue sur\n"
           "                        l'entrée standard)"},
    Option{"--socket-mode", "MODE", "droits de la socket Unix créée, en octal (par défaut : 0660)"},
    Option{"--socket-group", "GROUPE", "groupe de la socket Unix créée, nom ou numéro"},
    Option{"--version", "", "affiche la version du programme et des bibliothèques liées"},
    Option{"--help", "", "affiche cette aide"},
};

const Option* FindOption(std::string_view word) {
    for (const Option& option : kOptions)
        if (option.Name == word) return &option;
    return nullptr;
}

// The pieces of a text, one after the other (without the temporaries that
// chains of + make).
void Append(std::string& text, std::initializer_list<std::string_view> pieces) {
    for (std::string_view piece : pieces) text.append(piece);
}

std::string Usage(std::string_view name) {
    std::string text;
    Append(text, {"usage : ", name});
    for (const Option& option : kOptions)
        if (!option.ValueName.empty()) Append(text, {" [", option.Name, " ", option.ValueName, "]"});
    Append(text, {"\n        ", name, " --version | --help\n"});
    return text;
}

std::string HelpText(std::string_view name) {
    std::string text = Usage(name);
    Append(text, {"\n", name,
                  " : service web SOAP, programme CGI ou répondeur FastCGI.\n"
                  "\n"
                  "Lancé par un serveur web comme programme CGI (GATEWAY_INTERFACE\n"
                  "défini), il sert une requête et s'arrête ; ses arguments sont alors\n"
                  "ignorés. Il est répondeur FastCGI (mode persistant) quand son entrée\n"
                  "standard est une socket d'écoute, quand systemd lui passe une socket\n"
                  "(LISTEN_FDS et LISTEN_PID) ou avec --fastcgi. SIGHUP remplace ses\n"
                  "processus sans perdre de requête ; SIGTERM l'arrête.\n"
                  "\n"
                  "Options :\n"});
    for (const Option& option : kOptions) {
        const std::size_t lineStart = text.size();
        Append(text, {"  ", option.Name});
        if (!option.ValueName.empty()) Append(text, {" ", option.ValueName});
        // The meanings in a column of their own.
        constexpr std::size_t kColumn = 24;
        if (text.size() - lineStart < kColumn) text.append(kColumn - (text.size() - lineStart), ' ');
        Append(text, {option.Meaning, "\n"});
    }
    text += "\nRéglages, lus dans l'environnement du programme (ici avec leur valeur par\ndéfaut) :\n";
    std::size_t count = 0;
    const SettingDescription* settings = SettingDescriptions(count);
    for (std::size_t i = 0; i < count; ++i)
        Append(text, {"  ", settings[i].Name, "=", settings[i].Default, "\n      ", settings[i].Allowed, "\n"});
    return text;
}

// One library: its version as linked, and the Debian package it came from.
void AppendLibrary(std::string& text, std::string_view version, std::string_view package) {
    text.append(version);
    if (!package.empty()) Append(text, {", paquet Debian ", package});
    text += '\n';
}

std::string VersionText(std::string_view name) {
    const host::BuildInfo& build = host::ThisBuild();
    std::string text;
    Append(text, {name, " ", build.Version, " (commit ", build.Commit, ")\n"});
    // Static: what went in at the link is what runs, whatever is installed.
    AppendLibrary(text, xml::ParserLibraryVersion(), build.ExpatPackage);
    std::string libc = "GNU libc ";
    libc += gnu_get_libc_version();
    AppendLibrary(text, libc, build.LibcPackage);
#ifdef _GLIBCXX_RELEASE
    std::string libstdcxx = "libstdc++ ";
    libstdcxx += std::to_string(_GLIBCXX_RELEASE);
    AppendLibrary(text, libstdcxx, build.LibstdcxxPackage);
#endif
    return text;
}

// The refusal of the command line: a line that says why (`before`, the word
// refused, `after`), the usage, and where to read more.
host::CommandLineAnswer Refusal(std::string_view name, std::string_view before, std::string_view word,
                                std::string_view after) {
    host::CommandLineAnswer answer;
    Append(answer.Text, {name, " : ", before, word, after, "\n"});
    answer.Text += Usage(name);
    Append(answer.Text, {name, " --help en dit plus.\n"});
    answer.ToStandardError = true;
    answer.ExitCode = 2;
    return answer;
}

}  // namespace

namespace host {

std::optional<CommandLineAnswer> AnswerCommandLine(const Program& program, int argc, const char* const* argv,
                                                   bool startedAsCgi) {
    if (startedAsCgi || argc < 2) return std::nullopt;
    int i = 1;
    while (i < argc) {
        const std::string_view word(argv[i]);
        if (word == "--version") return CommandLineAnswer{VersionText(program.Name)};
        if (word == "--help") return CommandLineAnswer{HelpText(program.Name)};
        const Option* option = FindOption(word);
        if (!option) {
            const bool looksLikeOption = word.size() > 1 && word[0] == '-';
            return Refusal(program.Name, looksLikeOption ? "option inconnue « " : "argument inattendu « ", word, " »");
        }
        if (option->ValueName.empty()) {
            ++i;
            continue;
        }
        if (i + 1 >= argc) return Refusal(program.Name, "l'option « ", word, " » attend une valeur");
        i += 2;
    }
    return std::nullopt;
}

}  // namespace host

#include "host/CommandLine.h"

#include <gnu/libc-version.h>

#include <array>
#include <string_view>

#include "host/BuildInfo.h"
#include "web/RequestBodyLimit.h"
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

struct Setting {
    std::string_view Name;
    std::string Default;
    std::string_view Meaning;
};

// The settings the program reads from its own environment, with the
// defaults that the web layer and the FastCGI worker apply.
std::array<Setting, 4> Settings() {
    return {{
        {web::kMaxRequestBodyVariable, std::to_string(web::kDefaultMaxRequestBody),
         "octets au plus du corps d'une requête (au-delà : 413)"},
        {"HELLO_FASTCGI_MAX_PARAMS", "65536",
         "mode persistant : octets au plus des paramètres FastCGI d'une requête\n"
         "      (au-delà : 431)"},
        {"HELLO_FASTCGI_TIMEOUT", "30",
         "mode persistant : secondes qu'a une connexion pour envoyer sa requête\n"
         "      et prendre la réponse"},
        {"HELLO_FASTCGI_MAX_REQUESTS", "0",
         "mode persistant : requêtes d'un processus avant qu'un autre ne le\n"
         "      remplace (0 : sans limite)"},
    }};
}

const Option* FindOption(std::string_view word) {
    for (const Option& option : kOptions)
        if (option.Name == word) return &option;
    return nullptr;
}

std::string Usage(std::string_view name) {
    std::string text = "usage : " + std::string(name);
    for (const Option& option : kOptions) {
        if (option.ValueName.empty()) continue;
        text += " [" + std::string(option.Name) + " " + std::string(option.ValueName) + "]";
    }
    return text + "\n        " + std::string(name) + " --version | --help\n";
}

std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string HelpText(std::string_view name) {
    std::string text = Usage(name);
    text += "\n" + std::string(name) +
            " : service web SOAP, programme CGI ou répondeur FastCGI.\n"
            "\n"
            "Lancé par un serveur web comme programme CGI (GATEWAY_INTERFACE\n"
            "défini), il sert une requête et s'arrête ; ses arguments sont alors\n"
            "ignorés. Il est répondeur FastCGI (mode persistant) quand son entrée\n"
            "standard est une socket d'écoute, quand systemd lui passe une socket\n"
            "(LISTEN_FDS et LISTEN_PID) ou avec --fastcgi. SIGHUP remplace ses\n"
            "processus sans perdre de requête ; SIGTERM l'arrête.\n"
            "\n"
            "Options :\n";
    for (const Option& option : kOptions) {
        std::string head = "  " + std::string(option.Name);
        if (!option.ValueName.empty()) head += " " + std::string(option.ValueName);
        text += Padded(head, 24) + std::string(option.Meaning) + "\n";
    }
    text += "\nRéglages, lus dans l'environnement du programme (ici avec leur valeur par\ndéfaut) :\n";
    for (const Setting& setting : Settings())
        text +=
            "  " + std::string(setting.Name) + "=" + setting.Default + "\n      " + std::string(setting.Meaning) + "\n";
    return text;
}

// One library: its version as linked, and the Debian package it came from.
std::string LibraryLine(std::string version, std::string_view package) {
    if (!package.empty()) version += ", paquet Debian " + std::string(package);
    return version + "\n";
}

std::string VersionText(std::string_view name) {
    const host::BuildInfo& build = host::ThisBuild();
    std::string text =
        std::string(name) + " " + std::string(build.Version) + " (commit " + std::string(build.Commit) + ")\n";
    // Static: what went in at the link is what runs, whatever is installed.
    text += LibraryLine(xml::ParserLibraryVersion(), build.ExpatPackage);
    text += LibraryLine(std::string("GNU libc ") + gnu_get_libc_version(), build.LibcPackage);
#ifdef _GLIBCXX_RELEASE
    text += LibraryLine("libstdc++ " + std::to_string(_GLIBCXX_RELEASE), build.LibstdcxxPackage);
#endif
    return text;
}

host::CommandLineAnswer Refusal(std::string_view name, const std::string& problem) {
    return {std::string(name) + " : " + problem + "\n" + Usage(name) + std::string(name) + " --help en dit plus.\n",
            true, 2};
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
            return Refusal(program.Name, (looksLikeOption ? "option inconnue « " : "argument inattendu « ") +
                                             std::string(word) + " »");
        }
        if (option->ValueName.empty()) {
            ++i;
            continue;
        }
        if (i + 1 >= argc) return Refusal(program.Name, "l'option « " + std::string(word) + " » attend une valeur");
        i += 2;
    }
    return std::nullopt;
}

}  // namespace host

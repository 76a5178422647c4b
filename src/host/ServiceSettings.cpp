#include "host/ServiceSettings.h"

#include <charconv>
#include <cstring>
#include <limits>

#include "base/Text.h"

namespace {

struct Setting {
    SettingDescription Description;
    long long Min;
    long long Max;
    void (*Apply)(ServiceSettings& settings, long long value);
};

constexpr long long kMaxInt64 = std::numeric_limits<long long>::max();
constexpr long long kDay = 86400;

const Setting kSettings[] = {
    {{"HELLO_MAX_REQUEST_BODY", "1048576", "un nombre d'octets, de 1 à 9223372036854775807"},
     1,
     kMaxInt64,
     [](ServiceSettings& s, long long v) { s.MaxRequestBody = v; }},
    {{"HELLO_FASTCGI_MAX_PARAMS", "65536", "un nombre d'octets, de 1 à 1073741824"},
     1,
     1LL << 30,
     [](ServiceSettings& s, long long v) { s.MaxParameters = static_cast<std::size_t>(v); }},
    {{"HELLO_FASTCGI_TIMEOUT", "30", "un nombre de secondes, de 1 à 86400"},
     1,
     kDay,
     [](ServiceSettings& s, long long v) { s.Timeout = std::chrono::seconds(v); }},
    {{"HELLO_FASTCGI_FIRST_REQUEST_TIMEOUT", "5", "un nombre de secondes, de 1 à 86400"},
     1,
     kDay,
     [](ServiceSettings& s, long long v) { s.FirstRequestTimeout = std::chrono::seconds(v); }},
    {{"HELLO_FASTCGI_MAX_REQUESTS", "0", "un nombre de requêtes, de 0 (aucune limite) à 9223372036854775807"},
     0,
     kMaxInt64,
     [](ServiceSettings& s, long long v) { s.MaxRequests = v; }},
    {{"HELLO_FASTCGI_MAX_MEMORY", "67108864", "un nombre d'octets, de 1048576 à 1099511627776"},
     1LL << 20,
     1LL << 40,
     [](ServiceSettings& s, long long v) { s.MaxMemory = static_cast<std::size_t>(v); }},
    {{"HELLO_FASTCGI_STOP_TIMEOUT", "60", "un nombre de secondes, de 1 à 86400"},
     1,
     kDay,
     [](ServiceSettings& s, long long v) { s.StopTimeout = std::chrono::seconds(v); }},
    {{"HELLO_LOG_FAULTS", "0", "0 (non) ou 1 (le code et le texte de chaque faute SOAP sur le journal d'erreurs)"},
     0,
     1,
     [](ServiceSettings& s, long long v) { s.LogFaults = v == 1; }},
};

// The settings whose value is a text: a path.
struct TextSetting {
    SettingDescription Description;
    bool (*Valid)(std::string_view value);
    void (*Apply)(ServiceSettings& settings, std::string_view value);
};

// Nothing a log line or a comparison could misread: no control character,
// no space, bounded.
bool PlainPath(std::string_view value) {
    if (value.size() > 1024) return false;
    for (char c : value)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    return true;
}

bool ScriptPath(std::string_view value) { return value.front() == '/' && PlainPath(value); }

const TextSetting kTextSettings[] = {
    {{"HELLO_FASTCGI_STATUS_PATH", "", "un nom de script commençant par « / », sans espace"},
     ScriptPath,
     [](ServiceSettings& s, std::string_view v) { s.StatusPath = v; }},
    {{"HELLO_FASTCGI_PING_PATH", "", "un nom de script commençant par « / », sans espace"},
     ScriptPath,
     [](ServiceSettings& s, std::string_view v) { s.PingPath = v; }},
    {{"HELLO_FASTCGI_ACCESS_LOG", "", "« - » (l'erreur standard) ou un chemin de fichier, sans espace"},
     PlainPath,
     [](ServiceSettings& s, std::string_view v) { s.AccessLog = v; }},
};

// Decimal digits only: no sign, no space, no unit.
bool ParseDigits(std::string_view text, long long& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size();
}

[[noreturn]] void Refuse(std::string_view name, std::string_view value, std::string_view allowed) {
    throw ESettingsError(base::Utf8Text{std::string(name) + " : valeur « " + std::string(value) + " » non valide (" +
                                        std::string(allowed) + ")"});
}

}  // namespace

const SettingDescription* SettingDescriptions(std::size_t& count) noexcept {
    static const SettingDescription descriptions[] = {
        kSettings[0].Description,     kSettings[1].Description,     kSettings[2].Description,
        kSettings[3].Description,     kSettings[4].Description,     kSettings[5].Description,
        kSettings[6].Description,     kSettings[7].Description,     kTextSettings[0].Description,
        kTextSettings[1].Description, kTextSettings[2].Description,
    };
    static_assert(std::size(descriptions) == std::size(kSettings) + std::size(kTextSettings));
    count = std::size(descriptions);
    return descriptions;
}

ServiceSettings ReadServiceSettings(char** environment, bool persistent) {
    ServiceSettings settings;
    // One pass over the environment, most of whose entries are not ours.
    for (char** entry = environment; entry && *entry; ++entry) {
        if (std::strncmp(*entry, "HELLO_", 6) != 0) continue;
        std::string_view text(*entry);
        const std::size_t eq = text.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view name = text.substr(0, eq), value = text.substr(eq + 1);
        for (const Setting& setting : kSettings) {
            if (setting.Description.Name != name) continue;
            if (value.empty()) break;
            long long number = 0;
            if (!ParseDigits(value, number) || number < setting.Min || number > setting.Max)
                Refuse(name, value, setting.Description.Allowed);
            setting.Apply(settings, number);
            break;
        }
        for (const TextSetting& setting : kTextSettings) {
            if (setting.Description.Name != name) continue;
            if (value.empty()) break;
            if (!setting.Valid(value)) Refuse(name, value, setting.Description.Allowed);
            setting.Apply(settings, value);
            break;
        }
    }
    if (persistent) {
        // A request at both limits must fit in a worker's memory, or it
        // could never be served.
        const auto largest = static_cast<unsigned long long>(settings.MaxRequestBody) + settings.MaxParameters;
        if (largest > settings.MaxMemory)
            throw ESettingsError(
                base::Utf8Text{"HELLO_FASTCGI_MAX_MEMORY : valeur « " + std::to_string(settings.MaxMemory) +
                               " » non valide (au moins HELLO_MAX_REQUEST_BODY + HELLO_FASTCGI_MAX_PARAMS, " +
                               std::to_string(largest) + " octets)"});
    }
    return settings;
}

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
        kSettings[0].Description, kSettings[1].Description, kSettings[2].Description, kSettings[3].Description,
        kSettings[4].Description, kSettings[5].Description, kSettings[6].Description,
    };
    static_assert(std::size(descriptions) == std::size(kSettings));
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

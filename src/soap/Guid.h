// Interface identities: 16 bytes, written in the braced form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace soap {

class Guid {
public:
    constexpr Guid() = default;

    // The identity a contract declares; a text that is not the braced form
    // does not compile.
    static consteval Guid FromText(std::string_view text) {
        std::optional<Guid> guid = TryParse(text);
        if (!guid) throw "not a GUID in its braced form";
        return *guid;
    }
    // Digits of either letter case; nullopt for anything but the braced form.
    static constexpr std::optional<Guid> TryParse(std::string_view text) noexcept {
        if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
        Guid guid;
        std::size_t byte = 0;
        for (std::size_t i = 1; i < 37;) {
            if (i == 9 || i == 14 || i == 19 || i == 24) {
                if (text[i] != '-') return std::nullopt;
                ++i;
                continue;
            }
            const int high = DigitValue(text[i]), low = DigitValue(text[i + 1]);
            if (high < 0 || low < 0) return std::nullopt;
            guid.m_bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
            i += 2;
        }
        return guid;
    }
    // Throws base::EConvertError for anything but the braced form.
    static Guid Parse(std::string_view text);

    // The braced form, capital hexadecimal digits.
    std::string ToString() const;
    constexpr bool operator==(const Guid&) const = default;

private:
    static constexpr int DigitValue(char c) noexcept {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    }

    // In the order the braced form writes them.
    std::array<std::uint8_t, 16> m_bytes{};
};

}  // namespace soap

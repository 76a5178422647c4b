// A name without colon (a prefix or a local name) that is known to be an XML
// name: a literal is checked when the program is compiled, any other text
// when the name is made. A writer that takes these checks nothing per
// element, and still writes nothing malformed.
#pragma once

#include <cstddef>
#include <string_view>

namespace xml {

class CheckedName {
public:
    // The empty name: no prefix.
    constexpr CheckedName() noexcept = default;
    // A literal that is not an ASCII name without colon does not compile.
    template <std::size_t N>
    consteval CheckedName(const char (&literal)[N]) : m_text(literal, N - 1) {  // NOLINT(google-explicit-constructor)
        if (!IsAsciiNCName(m_text)) throw "not an XML name without colon";
    }

    // Raises EDOMInvalidName unless `text` is a name without colon. The text
    // is not copied: it must outlive every use of the name.
    static CheckedName Of(std::string_view text);

    std::string_view Text() const noexcept { return m_text; }
    bool Empty() const noexcept { return m_text.empty(); }

    static constexpr CheckedName None() noexcept { return {}; }

private:
    constexpr CheckedName(std::string_view text, int) noexcept : m_text(text) {}

    static constexpr bool IsAsciiNCName(std::string_view name) noexcept {
        if (name.empty()) return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const char c = name[i];
            const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
            const bool other = c == '-' || c == '.' || (c >= '0' && c <= '9');
            if (!(start || (i > 0 && other))) return false;
        }
        return true;
    }

    std::string_view m_text;
};

}  // namespace xml

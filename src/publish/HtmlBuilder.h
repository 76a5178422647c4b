// Builds HTML text in which whatever the caller hands over as text is
// escaped, and markup goes in only where the caller says so.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace publish {

class HtmlBuilder {
public:
    explicit HtmlBuilder(std::size_t expectedSize = 0) { m_out.reserve(expectedSize); }

    // Text for the page: "&", "<", ">" and '"' become character references,
    // so it can stand in element content and in double-quoted attributes.
    HtmlBuilder& Text(std::string_view text);
    // Markup written as it is; only the program's own fixed HTML belongs here.
    HtmlBuilder& Markup(std::string_view markup) {
        m_out += markup;
        return *this;
    }
    // `<td class="className">text</td>`.
    HtmlBuilder& Cell(std::string_view className, std::string_view text);
    // `<a href="target">text</a>`, both escaped.
    HtmlBuilder& Link(std::string_view target, std::string_view text);

    const std::string& Str() const noexcept { return m_out; }
    // Hands the text over; the builder is empty afterwards.
    std::string Take() noexcept { return std::move(m_out); }

private:
    std::string m_out;
};

}  // namespace publish

#include "publish/HtmlBuilder.h"

#include "base/Exception.h"
#include "base/Text.h"

namespace publish {

HtmlBuilder& HtmlBuilder::Text(std::string_view text) {
    base::AppendHtmlEscaped(m_out, text);
    return *this;
}

HtmlBuilder& HtmlBuilder::Cell(std::string_view className, std::string_view text) {
    return Markup("<td class=\"").Text(className).Markup("\">").Text(text).Markup("</td>");
}

HtmlBuilder& HtmlBuilder::Link(std::string_view target, std::string_view text) {
    return Markup("<a href=\"").Text(target).Markup("\">").Text(text).Markup("</a>");
}

}  // namespace publish

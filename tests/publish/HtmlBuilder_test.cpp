/*
 * Pins down which parts of the chained HtmlBuilder calls are escaped: Markup passes through raw,
 * while Text, Cell and Link escape what they are given.
 */
#include "publish/HtmlBuilder.h"

#include <gtest/gtest.h>

namespace {

TEST(HtmlBuilder, TextIsEscapedMarkupIsNot) {
    publish::HtmlBuilder page;
    page.Markup("<p class=\"x\">").Text("a<b>&\"c\"'d").Markup("</p>");
    EXPECT_EQ(page.Str(), "<p class=\"x\">a&lt;b&gt;&amp;&quot;c&quot;'d</p>");
}

TEST(HtmlBuilder, CellsAndLinksEscapeEveryPart) {
    publish::HtmlBuilder page;
    page.Cell("TblRow", "1 < 2").Link("http://h/?a=1&b=\"2\"", "<x>");
    EXPECT_EQ(page.Take(),
              "<td class=\"TblRow\">1 &lt; 2</td><a href=\"http://h/?a=1&amp;b=&quot;2&quot;\">&lt;x&gt;</a>");
    // Take leaves the builder empty.
    EXPECT_EQ(page.Str(), "");
}

}  // namespace

/*
 * Checks the HTML that the publisher produces, partly byte for byte against expected stylesheets
 * and partly by searching for fragments. One registry entry whose name, namespace and
 * documentation hold markup characters feeds both the service page and the port type list, so a
 * raw fragment in the output points to a missed escape.
 */
#include "publish/HtmlPages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_stylesheet.h"
#include "soap/IntfInfo.h"

namespace {

using expected::kPlainCss;
using expected::kZeroMarginCss;

TEST(PageHeads, StylesheetAndHeadsByteForByte) {
    EXPECT_EQ(publish::Stylesheet(true), kZeroMarginCss);
    EXPECT_EQ(publish::Stylesheet(false), kPlainCss);
    EXPECT_EQ(publish::ServiceInfoHead("T", "http://h/a\"b"),
              "<html><head><META name=\"serviceInspection\" "
              "content=\"http://h/a&quot;b/inspection.wsil\"><title>T</title></head>"
              "<style type=\"text/css\"><!--\r\n" +
                  kZeroMarginCss + "--></style>\r\n<body>");
    EXPECT_EQ(publish::PortTypeListHead("T"), "<html><head><title>T</title></head><style type=\"text/css\"><!--\r\n" +
                                                  kZeroMarginCss + "--></style>\r\n<body>");
    // The error head ends inside an open h1, which the error pages close after their own text.
    EXPECT_EQ(publish::ErrorPageHead(),
              "<html><head></head><style type=\"text/css\"><!--\r\n" + kPlainCss + "--></style>\r\n<body><h1>");
}

TEST(FixedPages, ClientAndErrorTextIsEscaped) {
    EXPECT_EQ(publish::InterfaceNotFoundPage("<a href=\"x\">&</a>"),
              "<html><head></head><body><h1>Erreur rencontr&eacute;e</h1><P>Interface "
              "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt; non trouv&eacute;e</P></body></html>");
    // The message and the exception class name are joined by a slash, each after escaping.
    EXPECT_EQ(publish::PublisherErrorPage("<script>\"x\"</script>", "EFOpenError"),
              publish::ErrorPageHead() +
                  "Erreur : &lt;script&gt;&quot;x&quot;&lt;/script&gt;/EFOpenError</h1></body></html>");
    EXPECT_EQ(publish::UnknownErrorPage(), publish::ErrorPageHead() + "Erreur inconnue</h1></body></html>");
}

// An interface whose texts hold markup characters: none may reach a page as
// markup, whichever page shows it.
const soap::InterfaceDescription kMarkedDescription{
    "I<b>",
    "PagesTest",
    soap::Guid::FromText("{11111111-2222-3333-0001-020304050607}"),
    nullptr,
    {{"Do<i>", 0, soap::CallingConvention::StdCall, {}, nullptr, nullptr}},
};

std::vector<soap::InvRegIntfEntry> MarkedInterfaces() {
    soap::InvRegIntfEntry entry;
    // Info points at the file-level constant, so the returned entries stay valid after this
    // function ends.
    entry.Name = "I<b>";
    entry.Info = &kMarkedDescription;
    entry.Namespace = "urn:a&b";
    entry.Documentation = "<script>x</script>";
    return {entry};
}

TEST(ServiceInfoPage, TextsFromRegistryProgramAndRequestAreEscaped) {
    const auto interfaces = MarkedInterfaces();
    for (std::string intf : {"", "I<b>"}) {
        std::string page = publish::ServiceInfoPage("A&B", "http://h/s\"", interfaces, intf, "");
        // The last two fragments are the quote of the base address followed by a query or path
        // separator, where it would end an attribute early. A bare s" would not do as a search
        // text, because type="text/css" contains it as well.
        for (const char* raw : {"<b>", "<i>", "<script>", "A&B", "urn:a&b", "s\"?", "s\"/"})
            EXPECT_EQ(page.find(raw), std::string::npos) << raw << " in the page for '" << intf << "'";
        EXPECT_NE(page.find("I&lt;b&gt;"), std::string::npos) << intf;
        EXPECT_NE(page.find("&lt;script&gt;x&lt;/script&gt;"), std::string::npos) << intf;
        EXPECT_NE(page.find("<title>A&amp;B</title>"), std::string::npos) << intf;
    }
    // The detail page names the requested interface in its heading.
    std::string detail = publish::ServiceInfoPage("P", "http://h", interfaces, "I<b>", "");
    EXPECT_NE(detail.find("<span class=\"Off\">I&lt;b&gt;</span>"), std::string::npos);
    EXPECT_NE(detail.find("<span class=\"Namespace\">(urn:a&amp;b)</span>"), std::string::npos);
}

TEST(PortTypeListPage, TextsAreEscapedAndEveryLineEndsInCrLf) {
    std::string page = publish::PortTypeListPage("A&B", MarkedInterfaces(), "http://h/s/wsdl");
    // The link target is the given address, a slash and the interface name, and the name is
    // escaped in the href as well as in the visible text.
    EXPECT_NE(page.find("<td class=\"TblRow\">I&lt;b&gt;</td>\r\n<td class=\"TblRow\">urn:a&amp;b</td>\r\n"
                        "<td class=\"TblRow\">&lt;script&gt;x&lt;/script&gt;</td>\r\n"
                        "<td class=\"TblRow\"><a href=\"http://h/s/wsdl/I&lt;b&gt;\">I&lt;b&gt;</a></td>\r\n</tr>\r\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<title>A&amp;B</title>"), std::string::npos);
    const std::string end = "</tr>\r\n</table>\r\n</center>\r\n</body></html>\r\n";
    // Stops on a page shorter than the expected ending; the unsigned subtraction below would wrap
    // around and substr would throw.
    ASSERT_GE(page.size(), end.size());
    EXPECT_EQ(page.substr(page.size() - end.size()), end);
}

// An empty registry gives no table markup either, not just a table without rows.
TEST(RegisteredTypesTable, NothingForAnEmptyRegistry) { EXPECT_EQ(publish::RegisteredTypesTable({}), ""); }

}  // namespace

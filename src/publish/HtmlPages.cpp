/*
 * Builds the HTML pages as strings, mostly by handing one HtmlBuilder by reference through append
 * helpers; the builder can only append, so the order of calls is the order on the page. The two
 * listing pages begin with the output of a head function, inserted as markup because its texts
 * were escaped there, then add a title band, their tables and the closing tags. UTF-8 texts from
 * the registries, such as namespaces, are converted to code page 1252 before they are escaped.
 * Nothing is kept between calls.
 */
#include "publish/HtmlPages.h"

#include <cstdint>

#include "base/Exception.h"
#include "base/Text.h"
#include "publish/HtmlBuilder.h"

namespace publish {

namespace {

using Interfaces = std::vector<soap::InvRegIntfEntry>;

// The XML name of a type as the pages show it: "????" when the type
// registry has none.
std::string PageTypeName(const soap::TypeRecord* info) {
    // A null record takes the same path as an unregistered one. The registry's name is UTF-8 and
    // the pages are 8-bit, hence the conversion; the name's namespace is dropped, so equal names
    // from two namespaces look alike.
    std::optional<soap::XmlName> xml = info ? soap::RemTypeRegistry().TypeInfoToXSD(*info) : std::nullopt;
    return xml ? base::Utf8ToCp1252(xml->Name) : std::string("????");
}

// A class yields an empty text because RegisteredTypesTable puts the class name in that place.
// There is no default label, so a compiler that checks enum switches can point out a kind missing
// here; the return after the switch answers for values outside the list.
std::string_view KindText(soap::TTypeKind kind) noexcept {
    switch (kind) {
        case soap::tkUnknown: return "(tkUnknown)";
        case soap::tkInteger: return "(tkInteger)";
        case soap::tkChar: return "(tkChar)";
        case soap::tkEnumeration: return "(tkEnumeration)";
        case soap::tkFloat: return "(tkFloat)";
        case soap::tkString: return "(tkString)";
        case soap::tkSet: return "(tkSet)";
        case soap::tkClass: return "";
        case soap::tkMethod: return "(tkMethod)";
        case soap::tkWChar: return "(tkWChar)";
        case soap::tkLString: return "(tkLString)";
        case soap::tkWString: return "(tkWString)";
        case soap::tkVariant: return "(tkVariant)";
        case soap::tkArray: return "(tkArray)";
        case soap::tkRecord: return "(tkRecord)";
        case soap::tkInterface: return "(tkInterface)";
        case soap::tkInt64: return "(tkInt64)";
        case soap::tkDynArray: return "(tkDynArray)";
    }
    return "(tkUnknown)";
}

// Takes the builder by value, so callers can move theirs in and the head is finished without
// copying it. The closing text has to open the elements that the page's own tail later closes.
std::string Head(HtmlBuilder opening, bool zeroMargins, std::string_view closing) {
    opening.Markup("<style type=\"text/css\"><!--\r\n").Markup(Stylesheet(zeroMargins)).Markup("--></style>\r\n");
    return opening.Markup(closing).Take();
}

void AppendTitleBand(HtmlBuilder& page, std::string_view programName, std::string_view title) {
    page.Markup(
            "<table class=\"MainBkgnd\" border=0 cellpadding=0 cellspacing=0 width=\"100%\"><tr><td>&nbsp;</td></tr>"
            "<tr><td class=\"h1Style\" align=\"center\">")
        .Text(programName)
        .Markup(" - ")
        .Text(title)
        .Markup("</td></tr></table>");
}

// A heading row of the listing; its content is written by `content`.
template <typename Content>
void AppendSectionRow(HtmlBuilder& page, Content content) {
    // The callback runs once, between the opening and closing of the row's second cell, and writes
    // to the same page through its own capture. It has to leave its elements closed, or the tags
    // that follow would close the wrong ones. An empty spacer row comes after.
    page.Markup("<tr><td width=\"1%\" class=\"Info\">&nbsp;</td><td width=\"99%\" class=\"Info\">\r\n");
    content();
    page.Markup("</td></tr>\r\n<tr><td>&nbsp;</td><td>&nbsp;</td></tr>\r\n");
}

void AppendSignature(HtmlBuilder& page, const soap::TIntfMethEntry& method) {
    page.Markup("<span class=\"MethName\">").Text(method.Name).Markup("(</span>");
    // Tracks whether a parameter has been printed, not the loop position, because parameters
    // without type information are skipped. With A lacking it and B and C having it, the result
    // lists B and C with one comma between them and none in front.
    bool first = true;
    for (const soap::TIntfParamEntry& param : method.Params) {
        if (!param.Info) continue;
        page.Markup(first ? "<span class=\"MethName\">" : "<span class=\"MethName\">, ");
        first = false;
        page.Markup("</span><span class=\"ParmName\">").Text(PageTypeName(param.Info));
        page.Markup("</span><span class=\"MethName\">&nbsp;").Text(param.Name).Markup("</span>");
    }
    page.Markup("<span class=\"MethName\">)</span>");
}

void AppendMethods(HtmlBuilder& page, const soap::InterfaceDescription& info, bool detail) {
    if (info.Methods.empty()) return;
    if (!detail) {
        for (const auto& method : info.Methods)
            page.Markup("<ul><li><span class=\"MethName\">").Text(method.Name).Markup("</span></li></ul>");
        return;
    }
    page.Markup("<table>\r\n");
    for (const auto& method : info.Methods) {
        page.Markup("<tr><td width=\"10%\" class=\"MethName\">&nbsp;</td><td class=\"ParmName\">");
        page.Text(method.ResultInfo ? PageTypeName(method.ResultInfo) : "void").Markup(" </td><td>");
        AppendSignature(page, method);
        page.Markup("</td></tr>\r\n");
    }
    page.Markup("</table>\r\n");
}

// Requires entry.Info to be set, since its name and methods are read without a test. The shown
// name and the links use Info->Name, while AppendListing selects by entry.Name, so the two must
// agree for the "?intf=" link to lead to this interface's detail.
void AppendInterface(HtmlBuilder& page, std::string_view base, const soap::InvRegIntfEntry& entry, bool detail) {
    std::string_view name = entry.Info->Name;
    page.Markup("<tr><td width=\"1%\">&nbsp;</td><td width=\"99%\"><ul><li>\r\n");
    if (detail) {
        page.Markup("<span class=\"IntfName\">").Text(name).Markup("</span>\r\n");
    } else {
        page.Markup("<a class=\"IntfName\" href=\"").Text(base).Markup("?intf=").Text(name);
        page.Markup("\">").Text(name).Markup("</a>\r\n");
    }
    page.Markup("<span class=\"WSDL\">[</span><a class=\"WSDL\" href=\"").Text(base).Markup("/wsdl/").Text(name);
    page.Markup("\">WSDL</a><span class=\"WSDL\">]</span>\r\n");
    if (detail)
        page.Markup("&nbsp;<span class=\"Namespace\">(")
            .Text(base::Utf8ToCp1252(entry.Namespace))
            .Markup(")</span>\r\n");
    // Documentation is already code page 1252 text and is escaped as it stands, unlike the
    // namespace above, which is UTF-8.
    if (!entry.Documentation.empty()) {
        page.Markup("<table><tr><td width=\"2%\">&nbsp;</td><td>\r\n<span class=\"Tip\">").Text(entry.Documentation);
        page.Markup("</span></td></tr></table>\r\n");
    }
    AppendMethods(page, *entry.Info, detail);
    page.Markup("</li></ul></td></tr>");
}

void AppendListing(HtmlBuilder& page, std::string_view programName, std::string_view base, const Interfaces& interfaces,
                   std::string_view intf) {
    if (interfaces.empty()) return;
    bool detail = false;
    // The whole list is scanned before anything is written, because the heading already differs
    // between the two forms. An empty or unknown name leaves the overview; the comparison is
    // exact, so "ifoo" does not select "IFoo". Should several entries carry the requested name,
    // the loop below shows each of them.
    for (const auto& entry : interfaces) detail = detail || (!intf.empty() && entry.Name == intf);

    page.Markup("<br><table width=\"100%\" border=0 cellpadding=1 cellspacing=0>\r\n");
    // In the detail form the program name links back to the base address, which names no
    // interface, and the current name is greyed by the Off class.
    AppendSectionRow(page, [&] {
        if (detail)
            page.Link(base, programName).Markup("&nbsp;&gt;&nbsp;<span class=\"Off\">").Text(intf).Markup("</span>");
        else
            page.Text(programName).Markup(" - Types de port :");
    });
    for (const auto& entry : interfaces)
        if (!detail || entry.Name == intf) AppendInterface(page, base, entry, detail);
    if (!detail) {
        AppendSectionRow(page, [&] {
            page.Markup("WSIL :&nbsp;&nbsp;<span class=\"Tip\">Lien vers document de services WS-Inspection ");
            page.Markup("<a href=\"").Text(base).Markup("/inspection.wsil\">ici</a></span>");
        });
    }
    page.Markup("</table>");
}

}  // namespace

// Both variants are literals in static storage, so the returned view stays valid for the whole run
// and the function can neither allocate nor fail.
std::string_view Stylesheet(bool zeroMargins) noexcept {
// The compiler joins adjacent literals, which lets one font declaration and one rule list serve
// both variants; only the body rule is written twice.
#define HELLO_FONT "font-family: Verdana, Arial, Helvetica, sans-serif; "
#define HELLO_RULES                                                                                            \
    "h1 {color: #333333; font-style: normal; font-weight: bold; font-size: 18pt}\r\n"                          \
    "h2 {color: #333333; font-style: normal; font-weight: bold; font-size: 14pt}\r\n"                          \
    "h3 {color: #333333; font-style: normal; font-weight: bold; font-size: 12pt}\r\n"                          \
    ".h1Style {color: #333333; font-size: 18pt; font-style: normal; font-weight: bold}\r\n"                    \
    ".TblRow {" HELLO_FONT                                                                                     \
    "color: #333333; font-size: 10pt; font-weight: normal}\r\n"                                                \
    ".TblRow1 {" HELLO_FONT                                                                                    \
    "color: #333333; background-color: #f5f5dc; font-size: 9pt; font-weight: normal}\r\n"                      \
    ".TblRow0 {" HELLO_FONT                                                                                    \
    "color: #333333; background-color: #d9d4aa; font-size: 9pt; font-weight: normal}\r\n"                      \
    ".TblHdr {" HELLO_FONT                                                                                     \
    "color: #CCCC99; background-color: #333333; font-size: 10pt; font-weight: bold; text-align: center}\r\n"   \
    ".IntfName {" HELLO_FONT                                                                                   \
    "color: #660000; font-size: 10pt; font-weight: bold}\r\n"                                                  \
    ".MethName {" HELLO_FONT                                                                                   \
    "color: #333333; font-size: 8pt; font-weight: bold; text-decoration: none}\r\n"                            \
    ".ParmName {" HELLO_FONT                                                                                   \
    "color: #333333; font-size: 8pt; text-decoration: none}\r\n"                                               \
    ".Namespace {" HELLO_FONT                                                                                  \
    "color: #333333; font-size: 9pt; font-style: italic}\r\n"                                                  \
    ".WSDL {" HELLO_FONT                                                                                       \
    "color: #990000; font-size: 8pt; font-weight: bold}\r\n"                                                   \
    ".MainBkgnd {background-color: #d9d4aa}\r\n"                                                               \
    ".Info {" HELLO_FONT                                                                                       \
    "font-size: 12pt; font-weight: bold}\r\n"                                                                  \
    ".NavBar {" HELLO_FONT                                                                                     \
    "color: #660000; background-color: #f5f5dc; font-size: 8pt; font-weight: bold; text-decoration: none}\r\n" \
    ".Off {color: #A0A0A0}\r\n"                                                                                \
    ".Tip {" HELLO_FONT "color: #666666; font-weight: normal; font-size: 9pt}\r\n"
    static constexpr std::string_view kZeroMargins =
        "body {" HELLO_FONT "font-size: 9pt; margin-left: 0px; margin-top: 0px; margin-right: 0px}\r\n" HELLO_RULES;
    static constexpr std::string_view kPlain = "body {" HELLO_FONT "font-size: 9pt}\r\n" HELLO_RULES;
#undef HELLO_RULES
#undef HELLO_FONT
    return zeroMargins ? kZeroMargins : kPlain;
}

// The 4096 is only a reservation; a longer title or address makes the string grow. The base
// address is expected without a trailing slash, as "/inspection.wsil" is joined straight on.
std::string ServiceInfoHead(std::string_view title, std::string_view scriptBaseURL) {
    HtmlBuilder opening(4096);
    opening.Markup("<html><head><META name=\"serviceInspection\" content=\"").Text(scriptBaseURL);
    opening.Markup("/inspection.wsil\"><title>").Text(title).Markup("</title></head>");
    return Head(std::move(opening), true, "<body>");
}

std::string PortTypeListHead(std::string_view title) {
    HtmlBuilder opening(4096);
    opening.Markup("<html><head><title>").Text(title).Markup("</title></head>");
    return Head(std::move(opening), true, "<body>");
}

// Leaves the h1 element open: PublisherErrorPage and UnknownErrorPage write their message into it
// and close it together with the body.
std::string ErrorPageHead() {
    HtmlBuilder opening(2048);
    opening.Markup("<html><head></head>");
    return Head(std::move(opening), false, "<body><h1>");
}

std::string ServiceInfoPage(std::string_view programName, std::string_view scriptBaseURL, const Interfaces& interfaces,
                            std::string_view intf, std::string_view typesTable) {
    HtmlBuilder page(8192 + typesTable.size());
    // The head goes in as markup: its texts are escaped already, and a second pass would turn
    // "&amp;" into "&amp;amp;".
    page.Markup(ServiceInfoHead(programName, scriptBaseURL));
    AppendTitleBand(page, programName, "Page Infos service");
    AppendListing(page, programName, scriptBaseURL, interfaces, intf);
    return page.Markup(typesTable).Markup("</body></html>").Take();
}

std::string RegisteredTypesTable(const std::vector<soap::TRemRegEntry>& entries) {
    if (entries.empty()) return {};
    HtmlBuilder table(512 + entries.size() * 320);
    table.Markup(
        "<a name=\"types\"></a><center><h3>Registered Types</h3><table cellpadding=2 cellspacing=1 border=0>"
        "<tr><td class=\"TblHdr\">Type</td><td class=\"TblHdr\">XML Name</td><td class=\"TblHdr\">Namespace</td>"
        "<td class=\"TblHdr\">Class</td><td class=\"TblHdr\">Address</td><td class=\"TblHdr\">ExtName</td></tr>");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const soap::TRemRegEntry& entry = entries[i];
        const soap::TypeRecord* info = entry.ClassType;
        std::string_view rowClass = i % 2 == 0 ? "TblRow1" : "TblRow0";
        // An integer type gives "(tkInteger) " and a class TFoo gives " TFoo", since KindText
        // returns nothing for classes and the space is added in either case. An entry without a
        // type record counts as tkUnknown and gets an empty type name below.
        std::string kind(KindText(info ? info->Kind : soap::tkUnknown));
        kind += ' ';
        if (info && info->Kind == soap::tkClass) kind += info->Name;
        table.Markup("<tr>");
        table.Cell(rowClass, info ? info->Name : std::string_view());
        table.Cell(rowClass, base::Utf8ToCp1252(entry.Name))
            .Cell(rowClass, base::Utf8ToCp1252(entry.URI))
            .Cell(rowClass, kind);
        // The record's address: it identifies the type for the life of the process.
        table.Cell(rowClass, std::to_string(static_cast<long long>(reinterpret_cast<std::uintptr_t>(info))));
        table.Cell(rowClass, base::Utf8ToCp1252(entry.ExtName)).Markup("</tr>");
    }
    return table.Markup("</table></center>").Take();
}

std::string PortTypeListPage(std::string_view programName, const Interfaces& interfaces, std::string_view pageURL) {
    HtmlBuilder page(8192);
    page.Markup(PortTypeListHead(programName));
    AppendTitleBand(page, programName, "Liste de services Web");
    page.Markup("\r\n<center><br>\r\n<table border=1 cellspacing=1 cellpadding=2 >\r\n<tr>\r\n");
    for (std::string_view header : {"Type de port", "URI d'espace de nommage", "Documentation", "WSDL"})
        page.Cell("TblHdr", header).Markup("\r\n");
    page.Markup("</tr>\r\n");
    for (const auto& entry : interfaces) {
        page.Markup("<tr>\r\n").Cell("TblRow", entry.Name).Markup("\r\n");
        page.Cell("TblRow", base::Utf8ToCp1252(entry.Namespace)).Markup("\r\n");
        // The filler has to be written as markup, because Cell would escape its ampersand and show
        // the reference as text.
        if (entry.Documentation.empty())
            page.Markup("<td class=\"TblRow\">&nbsp;</td>\r\n");
        else
            page.Cell("TblRow", entry.Documentation).Markup("\r\n");
        // The interface name follows a slash: "/app/wsdl" and "IFoo" give "/app/wsdl/IFoo". Link
        // escapes the joined target, so it is put together raw.
        std::string target(pageURL);
        target += '/';
        target += entry.Name;
        page.Markup("<td class=\"TblRow\">").Link(target, entry.Name).Markup("</td>\r\n</tr>\r\n");
    }
    return page.Markup("</table>\r\n</center>\r\n</body></html>\r\n").Take();
}

std::string InterfaceNotFoundPage(std::string_view name) {
    HtmlBuilder page(128 + name.size());
    page.Markup("<html><head></head><body><h1>Erreur rencontr&eacute;e</h1><P>Interface ").Text(name);
    return page.Markup(" non trouv&eacute;e</P></body></html>").Take();
}

// A message "disk full" with class "EFoo" reads "Erreur : disk full/EFoo"; both parts are escaped,
// and the slash stays even when the class name is empty.
std::string PublisherErrorPage(std::string_view message, std::string_view className) {
    HtmlBuilder page(2048 + message.size());
    page.Markup(ErrorPageHead()).Markup("Erreur : ").Text(message).Markup("/").Text(className);
    return page.Markup("</h1></body></html>").Take();
}

// Only fixed text is joined here, so no escaping is involved.
std::string UnknownErrorPage() { return ErrorPageHead() + "Erreur inconnue</h1></body></html>"; }

}  // namespace publish

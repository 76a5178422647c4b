// The publisher's answers as a client receives them: the service information
// page, the WS-Inspection document, the "/wsdl" paths and the port-list file,
// by running the real program with a CGI environment.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "publish/expected_stylesheet.h"
#include "soap/InvokeRegistry.h"
#include "support/CgiOutput.h"
#include "support/CgiProcess.h"
#include "xml/XMLDoc.h"

namespace {

using testsupport::CgiEnv;
using testsupport::CgiResult;
using testsupport::Cp1252;
using testsupport::Env;
using testsupport::ProgramCopy;
using testsupport::RunCgi;

// Base URL that the default environment of CgiEnv must lead to. Tests that change the host, the
// port or the script name pass their own base to the page builders instead.
const std::string kB = "http://localhost/Hello.cgi";
// Namespace names are compared character by character, so the slash at the end counts.
const std::string kWSIL = "http://schemas.xmlsoap.org/ws/2001/10/inspection/";
const std::string kWSDL = "http://schemas.xmlsoap.org/wsdl/";
const std::string kSoapBinding = "http://schemas.xmlsoap.org/wsdl/soap/";
// Pages go out in Windows-1252, so every expected page body must hold bytes of that code page. The
// XML documents are UTF-8 and carry another content type.
const std::string kHtml = "text/html; charset=windows-1252";

// --- Expected bytes, written out from the page descriptions ---------------

using expected::kPlainCss;
using expected::kZeroMarginCss;

// `b` is the script base URL as it appears in HTML: the discovery link is
// absolute, since the page's own address has no trailing slash.
std::string HeadA(const std::string& b) {
    // The base goes in as it is, so a caller whose host or script name holds markup has to pass it
    // already escaped, as the BadInput tests do.
    return "<html><head><META name=\"serviceInspection\" content=\"" + b +
           "/inspection.wsil\"><title>Hello</title></head>"
           "<style type=\"text/css\"><!--\r\n" +
           kZeroMarginCss + "--></style>\r\n<body>";
}
// The head of the port-type list: the same as HeadA but with no discovery link.
std::string HeadB() {
    return "<html><head><title>Hello</title></head><style type=\"text/css\"><!--\r\n" + kZeroMarginCss +
           "--></style>\r\n<body>";
}
// The head of the error page. It has no title and leaves the h1 element open, so the caller adds
// the message and then "</h1></body></html>".
std::string HeadC() {
    return "<html><head></head><style type=\"text/css\"><!--\r\n" + kPlainCss + "--></style>\r\n<body><h1>";
}
// The title is French text inserted as it is; accented letters in it would have to be passed in
// Windows-1252 or as entities.
std::string Band(const std::string& title) {
    return "<table class=\"MainBkgnd\" border=0 cellpadding=0 cellspacing=0 width=\"100%\"><tr><td>&nbsp;</td></tr>"
           "<tr><td class=\"h1Style\" align=\"center\">Hello - " +
           title + "</td></tr></table>";
}
// Gives two rows for the two-column table that the caller has already opened: the title row and an
// empty spacer row. The title may hold markup, which the detail page uses for its link back to the
// overview.
std::string SectionRow(const std::string& title) {
    return "<tr><td width=\"1%\" class=\"Info\">&nbsp;</td><td width=\"99%\" class=\"Info\">\r\n" + title +
           "</td></tr>\r\n<tr><td>&nbsp;</td><td>&nbsp;</td></tr>\r\n";
}
// Both arguments land inside an attribute value unescaped. The address is the base plus "/wsdl/"
// plus the name, one of the paths the WsdlPaths tests request.
std::string WsdlLink(const std::string& b, const std::string& name) {
    return "<span class=\"WSDL\">[</span><a class=\"WSDL\" href=\"" + b + "/wsdl/" + name +
           "\">WSDL</a><span class=\"WSDL\">]</span>\r\n";
}
// Converted because the pages are Windows-1252. The WS-Inspection test writes the same sentence
// out unconverted, since that document is UTF-8.
const std::string kPublishDoc = Cp1252("Liste tous les types de port publiés par ce service");
// Used only where an interface has documentation. IHello has none, so its entry gets no such table
// at all, not an empty one.
std::string Tip(const std::string& text) {
    return "<table><tr><td width=\"2%\">&nbsp;</td><td>\r\n<span class=\"Tip\">" + text +
           "</span></td></tr></table>\r\n";
}
// Each method gets a list of its own, so an interface with four methods shows four one-item lists
// in a row.
std::string OverviewMethod(const std::string& name) {
    return "<ul><li><span class=\"MethName\">" + name + "</span></li></ul>";
}
// `b` is the script base URL as it appears in HTML.
std::string OverviewPage(const std::string& b) {
    // The order of the two interfaces is part of the expectation: IHello first, then IWSDLPublish.
    // InquireSoap is registered too but must not appear here. The methods stand in the order the
    // detail page also uses, and the page ends without a line break.
    return HeadA(b) + Band("Page Infos service") +
           "<br><table width=\"100%\" border=0 cellpadding=1 cellspacing=0>\r\n" +
           SectionRow("Hello - Types de port :") +
           "<tr><td width=\"1%\">&nbsp;</td><td width=\"99%\"><ul><li>\r\n<a class=\"IntfName\" href=\"" + b +
           "?intf=IHello\">IHello</a>\r\n" + WsdlLink(b, "IHello") + OverviewMethod("SayHello") +
           "</li></ul></td></tr>"
           "<tr><td width=\"1%\">&nbsp;</td><td width=\"99%\"><ul><li>\r\n<a class=\"IntfName\" href=\"" +
           b + "?intf=IWSDLPublish\">IWSDLPublish</a>\r\n" + WsdlLink(b, "IWSDLPublish") + Tip(kPublishDoc) +
           OverviewMethod("GetPortTypeList") + OverviewMethod("GetWSDLForPortType") +
           OverviewMethod("GetTypeSystemsList") + OverviewMethod("GetXSDForTypeSystem") + "</li></ul></td></tr>" +
           SectionRow("WSIL :&nbsp;&nbsp;<span class=\"Tip\">Lien vers document de services WS-Inspection <a href=\"" +
                      b + "/inspection.wsil\">ici</a></span>") +
           "</table></body></html>";
}
// The result type brings its own trailing blank, as in "string ". Without parameters the two
// brackets still come as two separate spans, so SayHello reads "SayHello(" directly followed by a
// span holding ")".
std::string MethodRow(const std::string& result, const std::string& name, const std::string& params = "") {
    return "<tr><td width=\"10%\" class=\"MethName\">&nbsp;</td><td class=\"ParmName\">" + result +
           "</td><td><span class=\"MethName\">" + name + "(</span>" + params +
           "<span class=\"MethName\">)</span></td></tr>\r\n";
}
// The empty span in front is part of the expected bytes. No separator is added, so the result fits
// a method with exactly one parameter, such as GetWSDLForPortType with PortType.
std::string StringParam(const std::string& name) {
    return "<span class=\"MethName\"></span><span class=\"ParmName\">string</span><span class=\"MethName\">&nbsp;" +
           name + "</span>";
}
// `doc` is either empty or a whole Tip table, and `rows` is a run of MethodRow results. The
// interface name is plain text here, not a link as on the overview, while the script's own name
// links back to the overview.
std::string DetailPage(const std::string& b, const std::string& intf, const std::string& ns, const std::string& doc,
                       const std::string& rows) {
    return HeadA(b) + Band("Page Infos service") +
           "<br><table width=\"100%\" border=0 cellpadding=1 cellspacing=0>\r\n" +
           SectionRow("<a href=\"" + b + "\">Hello</a>&nbsp;&gt;&nbsp;<span class=\"Off\">" + intf + "</span>") +
           "<tr><td width=\"1%\">&nbsp;</td><td width=\"99%\"><ul><li>\r\n<span class=\"IntfName\">" + intf +
           "</span>\r\n" + WsdlLink(b, intf) + "&nbsp;<span class=\"Namespace\">(" + ns + ")</span>\r\n" + doc +
           "<table>\r\n" + rows + "</table>\r\n</li></ul></td></tr></table></body></html>";
}

// Each cell ends in a line break of its own, so the callers add none between cells.
std::string Cell(const std::string& cls, const std::string& text) {
    return "<td class=\"" + cls + "\">" + text + "</td>\r\n";
}
// `u` is the address of the list page itself, not the script base, and the WSDL links hang below
// it. For a request to "/wsdl/IHello/wsdl" the first link therefore ends in
// "/wsdl/IHello/wsdl/IHello". Unlike the information pages, this one ends with a line break, which
// counts in its length.
std::string PortTypeListPage(const std::string& u, const std::string& platformNs) {
    // An interface without documentation passes "&nbsp;" so that its cell is not empty. The name
    // appears twice, as text in the first column and as the link in the last.
    auto row = [&](const std::string& name, const std::string& ns, const std::string& doc) {
        return "<tr>\r\n" + Cell("TblRow", name) + Cell("TblRow", ns) + Cell("TblRow", doc) +
               Cell("TblRow", "<a href=\"" + u + "/" + name + "\">" + name + "</a>") + "</tr>\r\n";
    };
    return HeadB() + Band("Liste de services Web") +
           "\r\n<center><br>\r\n"
           "<table border=1 cellspacing=1 cellpadding=2 >\r\n<tr>\r\n" +
           Cell("TblHdr", "Type de port") + Cell("TblHdr", "URI d'espace de nommage") +
           Cell("TblHdr", "Documentation") + Cell("TblHdr", "WSDL") + "</tr>\r\n" +
           row("IHello", "urn:HelloIntf-IHello", "&nbsp;") + row("IWSDLPublish", platformNs, kPublishDoc) +
           "</table>\r\n</center>\r\n</body></html>\r\n";
}

// Accents are written as entities here and in NotFound, so these two bodies are plain ASCII. The
// line break at the end belongs to the body and counts in Content-Length.
const std::string kForbidden =
    "<html><head></head><body><h1>Interdiction (403)</h1><P>Acc&egrave;s interdit</P></body></html>\r\n";
// The caller passes the name as it must appear in HTML: a request for a"b'c is expected as
// a&quot;b'c, with the apostrophe left alone.
std::string NotFound(const std::string& name) {
    return "<html><head></head><body><h1>Erreur rencontr&eacute;e</h1><P>Interface " + name +
           " non trouv&eacute;e</P></body></html>\r\n";
}

// The whole output: "Status:" line, the headers this publisher sets, the
// closing "Content:" line, an empty line, the body.
std::string Framed(const std::string& status, const std::string& contentType, const std::string& body) {
    // An empty content type or an empty body leaves its header out altogether. A path that gets no
    // answer is thus "Status: 200 OK", then "Content:", then the empty line, and nothing more. The
    // length counts bytes, so an accented letter in Windows-1252 adds one.
    std::string out = "Status: " + status + "\r\n";
    if (!contentType.empty()) out += "Content-Type: " + contentType + "\r\n";
    if (!body.empty()) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return out + "Content:\r\n\r\n" + body;
}

using Answer = testsupport::CgiOutput;
// For answers whose body is not known byte for byte. Head runs up to and including the empty line,
// as the comparisons of whole heads below rely on.
Answer Split(const CgiResult& result) { return testsupport::SplitCgiOutput(result.Stdout); }

// A wrong exit code is reported with the program's error output, but the test goes on and still
// compares the answer. Even the answers with an error status must come from a run that exits with
// 0. Tests that need a file beside the program pass the path of a ProgramCopy.
CgiResult Get(const std::string& pathInfo, const Env& extra = {}, const std::string& program = HELLO_CGI_PATH) {
    CgiResult result = RunCgi(CgiEnv("GET", pathInfo, extra), {}, program);
    EXPECT_EQ(result.ExitCode, 0) << result.Stderr;
    return result;
}

// The caller must hold on to the document for as long as it uses nodes from it, because Children
// returns plain pointers.
std::unique_ptr<xml::Document> ParseBody(const CgiResult& result) { return xml::Document::Parse(Split(result).Body); }

std::vector<const xml::Node*> Children(const xml::Node& node, const std::string& localName) {
    std::vector<const xml::Node*> out;
    for (const auto& child : node.ChildNodes())
        if (child->IsElement() && child->LocalName() == localName) out.push_back(child);
    return out;
}

// The defaulted comparison lets a test compare whole lists of ports at once, order included.
struct Port {
    std::string Name, Location;
    bool operator==(const Port&) const = default;
};
// GoogleTest prints ports with this when a comparison fails. It must stay in the namespace of
// Port, or it is not found and the output is a dump of raw bytes.
std::ostream& operator<<(std::ostream& os, const Port& port) { return os << port.Name << " @ " << port.Location; }

// The ports of a WSDL document's service, in order.
std::vector<Port> Ports(const CgiResult& result) {
    // A missing name or address leaves an empty string in the entry, so the gap shows up in the
    // comparison and does not crash the test. Every port found is kept, so an unexpected extra one
    // makes the comparison fail too.
    std::vector<Port> ports;
    auto document = ParseBody(result);
    for (const xml::Node* service : Children(*document->DocumentElement(), "service")) {
        for (const xml::Node* port : Children(*service, "port")) {
            Port entry;
            if (const auto* name = port->FindAttribute("", "name")) entry.Name = name->Value;
            for (const xml::Node* address : Children(*port, "address"))
                if (const auto* location = address->FindAttribute("", "location")) entry.Location = location->Value;
            ports.push_back(entry);
        }
    }
    return ports;
}

// Taken from the program's own constant, so the expected pages follow it when it changes.
std::string PlatformNamespace() { return std::string(soap::kPlatformTypeNamespace); }

// --- The service information page -----------------------------------------

TEST(ServiceInfoPage, OverviewListsIHelloThenIWSDLPublishExactly) {
    // Compares the complete output, headers and length included, so a change of a single byte on
    // the page fails here.
    EXPECT_EQ(Get("/").Stdout, Framed("200 OK", kHtml, OverviewPage(kB)));
}

// An unknown, empty or wrongly cased interface name is no error: the answer is the overview with
// status 200. The path plays no part either, as the rows with "/anything/else" and with an empty
// path show.
TEST(ServiceInfoPage, QueryPicksDetailOrOverview) {
    const std::string ihelloDetail =
        DetailPage(kB, "IHello", "urn:HelloIntf-IHello", "", MethodRow("string ", "SayHello"));
    struct Case {
        std::string Path, Query, Body;
    } cases[] = {
        {"/", "intf=IHello", ihelloDetail},
        {"/", "INTF=IHello&intf=Foo", ihelloDetail},  // field names ignore case, the first wins
        {"/", "intf=ihello", OverviewPage(kB)},       // interface names do not
        {"/", "intf=Foo", OverviewPage(kB)},
        {"/", "intf=", OverviewPage(kB)},
        {"/anything/else", "", OverviewPage(kB)},
        {"", "", OverviewPage(kB)},
        // A faulty escape ends the decoding; what came before it still counts.
        {"/", "intf=IHello&types=%G1", ihelloDetail},
        {"/", "intf=IHello&x=%4", ihelloDetail},
    };
    for (const Case& c : cases) {
        CgiResult result = Get(c.Path, {{"QUERY_STRING", c.Query}});
        EXPECT_EQ(result.Stdout, Framed("200 OK", kHtml, c.Body)) << c.Path << "?" << c.Query;
    }
}

TEST(ServiceInfoPage, DetailOfIWSDLPublishShowsSignaturesAndTheAccentedDocumentation) {
    std::string ns = PlatformNamespace();
    // With an empty namespace the expected page would show "()" and agree with a page that had
    // lost it.
    ASSERT_FALSE(ns.empty());
    // The rows stand in the same order as the method names on the overview. Only two of the four
    // methods take a parameter.
    std::string rows = MethodRow("TWideStringDynArray ", "GetPortTypeList") +
                       MethodRow("string ", "GetWSDLForPortType", StringParam("PortType")) +
                       MethodRow("TWideStringDynArray ", "GetTypeSystemsList") +
                       MethodRow("string ", "GetXSDForTypeSystem", StringParam("TypeSystem"));
    CgiResult result = Get("/", {{"QUERY_STRING", "intf=IWSDLPublish"}});
    EXPECT_EQ(result.Stdout, Framed("200 OK", kHtml, DetailPage(kB, "IWSDLPublish", ns, Tip(kPublishDoc), rows)));
    // Windows-1252, not UTF-8: "é" is the one byte E9.
    EXPECT_NE(result.Stdout.find("publi\xE9s"), std::string::npos);
}

TEST(ServiceInfoPage, ScriptBaseURLFollowsPortAndHost) {
    struct Case {
        std::string Port, Host, Script, Base;
    } cases[] = {
        {"80", "localhost", "/Hello.cgi", "http://localhost/Hello.cgi"},
        {"443", "example.org", "/cgi-bin/Hello.cgi", "https://example.org/cgi-bin/Hello.cgi"},
        {"443", "example.org:443", "/Hello.cgi", "https://example.org:443/Hello.cgi"},
        {"8080", "localhost", "/Hello.cgi", "http://localhost:8080/Hello.cgi"},
        {"8080", "localhost:8080", "/Hello.cgi", "http://localhost:8080/Hello.cgi"},
        {"8080", "127.0.0.1:9", "/x/Hello.cgi", "http://127.0.0.1:9/x/Hello.cgi"},
    };
    for (const Case& c : cases) {
        CgiResult result = Get("/", {{"SERVER_PORT", c.Port}, {"HTTP_HOST", c.Host}, {"SCRIPT_NAME", c.Script}});
        EXPECT_EQ(result.Stdout, Framed("200 OK", kHtml, OverviewPage(c.Base))) << c.Port << " " << c.Host;
    }
}

// The value must be exactly "1": the blank in "types= 1" is not trimmed, "11" is not cut short,
// and "xtypes" is another field. In each of these cases the plain overview comes back.
TEST(ServiceInfoPage, TypesTableOnlyForTypesEqualToOne) {
    const std::string opening =
        "<a name=\"types\"></a><center><h3>Registered Types</h3><table cellpadding=2 cellspacing=1 border=0>"
        "<tr><td class=\"TblHdr\">Type</td><td class=\"TblHdr\">XML Name</td><td class=\"TblHdr\">Namespace</td>"
        "<td class=\"TblHdr\">Class</td><td class=\"TblHdr\">Address</td><td class=\"TblHdr\">ExtName</td></tr>";
    for (std::string query : {"types=0", "types=11", "types=yes", "types= 1", "xtypes=1"}) {
        EXPECT_EQ(Get("/", {{"QUERY_STRING", query}}).Stdout, Framed("200 OK", kHtml, OverviewPage(kB))) << query;
    }
    CgiResult result = Get("/", {{"QUERY_STRING", "types=1"}});
    std::string overview = OverviewPage(kB);
    // The table is placed before the closing tags of the overview, so those 14 characters are cut
    // off to get the part that both pages share.
    std::string listing = overview.substr(0, overview.size() - std::string("</body></html>").size());
    Answer answer = Split(result);
    // Must stop the test on failure, since substr on the next line throws when the body is shorter
    // than the listing.
    ASSERT_EQ(answer.Body.compare(0, listing.size(), listing), 0);
    std::string table = answer.Body.substr(listing.size());
    ASSERT_EQ(table.compare(0, opening.size(), opening), 0);
    const std::string closing = "</tr></table></center></body></html>";
    // Makes sure that the opening and the closing do not overlap, and that the subtraction below
    // cannot wrap around.
    ASSERT_GE(table.size(), opening.size() + closing.size());
    EXPECT_EQ(table.substr(table.size() - closing.size()), closing);

    // The first row: the 8-bit string type under "string", with its kind
    // and an empty class name; rows alternate TblRow1 and TblRow0.
    const std::string first =
        "<tr><td class=\"TblRow1\">String</td><td class=\"TblRow1\">string</td>"
        "<td class=\"TblRow1\">http://www.w3.org/2001/XMLSchema</td><td class=\"TblRow1\">(tkLString) </td>"
        "<td class=\"TblRow1\">";
    // The offset lies within the table, as the size check above has shown. On a mismatch the first
    // 400 characters after the header row are printed.
    EXPECT_EQ(table.compare(opening.size(), first.size(), first), 0) << table.substr(opening.size(), 400);
    EXPECT_NE(table.find("<td class=\"TblRow0\">"), std::string::npos);
    EXPECT_NE(table.find("\">TWideStringDynArray</td><td class=\"TblRow"), std::string::npos);
    EXPECT_NE(table.find("(tkDynArray) </td>"), std::string::npos);
    EXPECT_NE(table.find("(tkWString) </td>"), std::string::npos);

    // The address column identifies the type record: a type registered
    // under two names shows the same number twice.
    auto addressOf = [&](const std::string& xmlName) {
        // Finds the first cell whose whole text is the XML name. For "string" that is the second
        // cell of the first row, because the type cell before it reads "String" and the search
        // minds case.
        std::string marker = "\">" + xmlName + "</td>";
        std::size_t at = table.find(marker);
        // Spelled as a std::string because both returns of the lambda must have the same type.
        if (at == std::string::npos) return std::string("missing");
        // Three steps lead from the XML Name cell over Namespace and Class to Address. Searching
        // from at + 1 keeps a step from finding the same cell again.
        for (int column = 0; column < 3; ++column) at = table.find("<td class=", at + 1);
        at = table.find('>', at) + 1;
        return table.substr(at, table.find('<', at) - at);
    };
    std::string address = addressOf("string");
    // Needed beside the digit check, which an empty text would pass. The word "missing" fails the
    // digit check, since its first letter is no digit.
    EXPECT_FALSE(address.empty());
    EXPECT_EQ(address.find_first_not_of("0123456789"), std::string::npos) << address;
    EXPECT_EQ(addressOf("normalizedString"), address);
}

// --- The WS-Inspection document --------------------------------------------

TEST(InspectionDocument, TwoServicesWithLinksBackIntoTheProgram) {
    for (std::string path : {"/inspection.wsil", "/INSPECTION.WSIL", "/Inspection.Wsil"}) {
        CgiResult result = Get(path, {{"QUERY_STRING", "intf=IHello&types=1"}});
        Answer answer = Split(result);
        EXPECT_EQ(answer.Head, "Status: 200 OK\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " +
                                   std::to_string(answer.Body.size()) + "\r\nContent:\r\n\r\n")
            << path;
        // Not indented, no encoding named.
        EXPECT_EQ(answer.Body.rfind("<?xml version=\"1.0\"?>", 0), 0u);
        EXPECT_EQ(answer.Body.find("\n "), std::string::npos);

        auto document = xml::Document::Parse(answer.Body);
        const xml::Node& root = *document->DocumentElement();
        EXPECT_EQ(root.NamespaceURI(), kWSIL);
        EXPECT_EQ(root.LocalName(), "inspection");
        EXPECT_EQ(root.Prefix(), "");
        auto services = Children(root, "service");
        ASSERT_EQ(services.size(), 2u);
        struct Expected {
            std::string Abstract, Name;
        } expected[] = {{"", "IHello"}, {"Liste tous les types de port publiés par ce service", "IWSDLPublish"}};
        for (std::size_t i = 0; i < 2; ++i) {
            const xml::Node& service = *services[i];
            ASSERT_EQ(service.ChildElementCount(), 3u);
            std::vector<std::string> names;
            for (const auto& child : service.ChildNodes()) {
                ASSERT_TRUE(child->IsElement());
                EXPECT_EQ(child->NamespaceURI(), kWSIL);
                EXPECT_EQ(child->Prefix(), "");
                names.emplace_back(child->LocalName());
            }
            EXPECT_EQ(names, (std::vector<std::string>{"abstract", "name", "description"}));
            EXPECT_EQ(Children(service, "abstract")[0]->Text(), expected[i].Abstract);
            EXPECT_EQ(Children(service, "name")[0]->Text(), expected[i].Name);
            const xml::Node& description = *Children(service, "description")[0];
            ASSERT_EQ(description.Attributes().size(), 2u);
            EXPECT_EQ(description.Attributes()[0].LocalName, "referencedNamespace");
            EXPECT_EQ(description.Attributes()[0].Value, kWSDL);
            EXPECT_EQ(description.Attributes()[1].LocalName, "location");
            EXPECT_EQ(description.Attributes()[1].Value, kB + "/wsdl/" + expected[i].Name);
        }
    }
}

// --- The "/wsdl" paths --------------------------------------------------------

TEST(WsdlPaths, PortTypeListPageExactly) {
    std::string ns = PlatformNamespace();
    ASSERT_FALSE(ns.empty());
    // One slash at the end is dropped before the links are built. A path also counts as the list
    // when "wsdl" is its last segment after an interface name, and the links then keep the whole
    // path.
    struct Case {
        std::string Path, PageURL;
    } cases[] = {
        {"/wsdl", kB + "/wsdl"},
        {"/wsdl/", kB + "/wsdl"},
        {"/wsdl/IHello/wsdl", kB + "/wsdl/IHello/wsdl"},
    };
    for (const Case& c : cases) {
        // The request method makes no difference to this page. RunCgi is called directly because
        // Get always sends GET.
        for (std::string method : {"GET", "POST", "DELETE"}) {
            CgiResult result = RunCgi(CgiEnv(method, c.Path));
            EXPECT_EQ(result.Stdout, Framed("200 OK", kHtml, PortTypeListPage(c.PageURL, ns)))
                << method << " " << c.Path;
        }
    }
}

// These paths do mind case: "/WSDL" is unknown, and "Admin" is looked up as an interface and not
// found. The admin answer comes before any lookup, so "/wsdl/admin/IHello" is refused although
// IHello exists. A further segment after an interface name gives the empty answer, not a 404.
TEST(WsdlPaths, FixedAnswersByPath) {
    struct Case {
        std::string Path, Expected;
    } cases[] = {
        {"/wsdl/admin", Framed("403 Forbidden", kHtml, kForbidden)},
        {"/wsdl/admin/", Framed("403 Forbidden", kHtml, kForbidden)},
        {"/wsdl/admin/IHello", Framed("403 Forbidden", kHtml, kForbidden)},
        {"/wsdl/Foo", Framed("404 Not Found", kHtml, NotFound("Foo"))},
        {"/wsdl/Foo/", Framed("404 Not Found", kHtml, NotFound("Foo"))},
        {"/wsdl/IHELLOx", Framed("404 Not Found", kHtml, NotFound("IHELLOx"))},
        // Paths the publisher receives but does not know: nothing at all.
        {"/WSDL", Framed("200 OK", "", "")},
        {"/Wsdl/IHello", Framed("200 OK", "", "")},
        {"/wsdlx", Framed("200 OK", "", "")},
        {"/wsdl/IHello/x", Framed("200 OK", "", "")},
        {"/wsdl/Admin", Framed("404 Not Found", kHtml, NotFound("Admin"))},
    };
    for (const Case& c : cases) EXPECT_EQ(Get(c.Path).Stdout, c.Expected) << c.Path;
}

// The lookup ignores case. The service name takes the registered spelling, while the port and its
// address keep the spelling of the request: "/wsdl/ihello" gives "IHelloservice" with "ihelloPort"
// at "/soap/ihello". These requests run the program where it was built, so no port-list file with
// an IHello or IWSDLPublish section may lie beside it.
TEST(WsdlPaths, DocumentsCarryTheDefaultPortOfTheRequestedName) {
    struct Case {
        std::string Path, ServiceName;
        Port Expected;
    } cases[] = {
        {"/wsdl/IHello", "IHelloservice", {"IHelloPort", kB + "/soap/IHello"}},
        {"/wsdl/IHello/", "IHelloservice", {"IHelloPort", kB + "/soap/IHello"}},
        {"/wsdl/ihello", "IHelloservice", {"ihelloPort", kB + "/soap/ihello"}},
        {"/wsdl/IWSDLPublish", "IWSDLPublishservice", {"IWSDLPublishPort", kB + "/soap/IWSDLPublish"}},
        // Listed nowhere, yet registered: the lookup runs over the whole registry.
        {"/wsdl/InquireSoap", "InquireSoapservice", {"InquireSoapPort", kB + "/soap/InquireSoap"}},
    };
    for (const Case& c : cases) {
        CgiResult result = Get(c.Path);
        Answer answer = Split(result);
        EXPECT_EQ(answer.Head, "Status: 200 OK\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " +
                                   std::to_string(answer.Body.size()) + "\r\nContent:\r\n\r\n")
            << c.Path;
        // Guards the subtraction on the next line, which would wrap around for a body of fewer
        // than two bytes.
        ASSERT_GE(answer.Body.size(), 2u);
        EXPECT_EQ(answer.Body.substr(answer.Body.size() - 2), "\r\n");
        // rfind with position 0 can match at the very start only, so it serves as a "starts with"
        // test. Unlike the WS-Inspection document, this one names its encoding.
        EXPECT_EQ(answer.Body.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << c.Path;
        auto document = ParseBody(result);
        const xml::Node& root = *document->DocumentElement();
        EXPECT_EQ(root.NamespaceURI(), kWSDL);
        EXPECT_EQ(root.LocalName(), "definitions");
        // FindAttribute returns a null pointer for a missing attribute, so the test must stop
        // before the value is read.
        ASSERT_NE(root.FindAttribute("", "name"), nullptr);
        EXPECT_EQ(root.FindAttribute("", "name")->Value, c.ServiceName);
        ASSERT_NE(root.FindAttribute("", "targetNamespace"), nullptr);
        EXPECT_EQ(root.FindAttribute("", "targetNamespace")->Value, "http://hello-soap.example/wsdl");
        // Compares the whole list, so exactly one port may be present.
        EXPECT_EQ(Ports(result), std::vector<Port>{c.Expected}) << c.Path;
    }
}

// The addresses follow the same scheme and port rules as the page links: https without a port for
// 443, and the port written out for 8080.
TEST(WsdlPaths, SecureAndOtherPortsReachTheDefaultAddress) {
    CgiResult secure = Get("/wsdl/IHello", {{"SERVER_PORT", "443"}, {"HTTP_HOST", "example.org"}});
    EXPECT_EQ(Ports(secure), (std::vector<Port>{{"IHelloPort", "https://example.org/Hello.cgi/soap/IHello"}}));
    CgiResult other = Get("/wsdl/IHello", {{"SERVER_PORT", "8080"}});
    EXPECT_EQ(Ports(other), (std::vector<Port>{{"IHelloPort", "http://localhost:8080/Hello.cgi/soap/IHello"}}));
}

// --- The port-list file -------------------------------------------------------

TEST(PortListFile, SectionsGivePortsByTheReadingRules) {
    struct Case {
        std::string Name, Ini, Path;
        std::vector<Port> Expected;
    } cases[] = {
        {"two ports in file order",
         "[IHello]\r\nA=http://a/soap\r\nB=http://b/soap\r\n",
         "/wsdl/IHello",
         {{"A", "http://a/soap"}, {"B", "http://b/soap"}}},
        {"section name in other case", "[ihELLO]\nP=http://p/\n", "/wsdl/IHello", {{"P", "http://p/"}}},
        {"request in other case", "[IHello]\nP=http://p/\n", "/wsdl/iHeLLo", {{"P", "http://p/"}}},
        {"blanks trimmed", "  [ IHello ]  \n  P  =  http://p/  \n\n", "/wsdl/IHello", {{"P", "http://p/"}}},
        {"comment lines only",
         "[IHello]\n;A=http://a/\n  ; B=x\n",
         "/wsdl/IHello",
         {{"IHelloPort", kB + "/soap/IHello"}}},
        {"empty section, then another",
         "[IHello]\n[IWSDLPublish]\nX=http://x/\n",
         "/wsdl/IHello",
         {{"IHelloPort", kB + "/soap/IHello"}}},
        {"other interface's section",
         "[IWSDLPublish]\nX=http://x/\n",
         "/wsdl/IHello",
         {{"IHelloPort", kB + "/soap/IHello"}}},
        {"lines before the first section ignored",
         "A=http://a/\n[IHello]\nB=http://b/\n",
         "/wsdl/IHello",
         {{"B", "http://b/"}}},
        {"same name twice: first value",
         "[IHello]\nA=http://1/\na=http://2/\n",
         "/wsdl/IHello",
         {{"A", "http://1/"}, {"a", "http://1/"}}},
        {"line without equals",
         "[IHello]\nhttp://bare/\n=http://unnamed/\n",
         "/wsdl/IHello",
         {{"", "http://unnamed/"}, {"", "http://unnamed/"}}},
        {"empty file", "", "/wsdl/IHello", {{"IHelloPort", kB + "/soap/IHello"}}},
        {"CR-only line ends",
         "[IHello]\rA=http://a/\rB=http://b/",
         "/wsdl/IHello",
         {{"A", "http://a/"}, {"B", "http://b/"}}},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that no case sees the port list of another.
        ProgramCopy copy;
        copy.WriteFile("Hello_WSDLADMIN.INI", c.Ini);
        CgiResult result = Get(c.Path, {}, copy.Program());
        // Compares names, addresses and order, since the ports must appear as the file lists them.
        EXPECT_EQ(Ports(result), c.Expected) << c.Name;
    }
}

TEST(PortListFile, IsNeverCreated) {
    // No port list is written here, so the requests run without one. The paths include both WSDL
    // documents, which look for it, and pages that do not.
    ProgramCopy copy;
    for (std::string path : {"/wsdl/IHello", "/wsdl/IWSDLPublish", "/wsdl", "/wsdl/admin", "/"})
        Get(path, {}, copy.Program());
    EXPECT_FALSE(std::filesystem::exists(copy.Dir() + "/Hello_WSDLADMIN.INI"));
    // Lists the whole directory, so any other file left behind is caught as well. Only one name is
    // expected, so the unspecified order of the directory iterator does not matter.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(copy.Dir())) files.push_back(entry.path().filename());
    EXPECT_EQ(files, std::vector<std::string>{"Hello.cgi"});
}

TEST(PortListFile, ADirectoryInItsPlaceGivesTheErrorPage) {
    ProgramCopy copy;
    std::string file = copy.Dir() + "/Hello_WSDLADMIN.INI";
    // A directory fails to be read whoever runs the test; a file without read permission would
    // still open for root.
    std::filesystem::create_directory(file);
    // The client learns the file's name only; where it lies and why it
    // failed go to the server's error log.
    std::string message = "Impossible d'ouvrir le fichier &quot;Hello_WSDLADMIN.INI&quot;.";
    // Even with status 500 the program must exit with 0, which Get checks.
    CgiResult result = Get("/wsdl/IHello", {}, copy.Program());
    EXPECT_EQ(result.Stdout, Framed("500 Internal Server Error", kHtml,
                                    HeadC() + "Erreur : " + message + "/EFOpenError</h1></body></html>"));
    // Compared whole, so nothing else may be written to the error output. The full path and the
    // system's reason appear here with plain quotes; on the page the quotes are entities.
    EXPECT_EQ(result.Stderr, "Impossible d'ouvrir le fichier \"" + file + "\". Is a directory\n");
    // Pages that need no port list do not read it.
    EXPECT_EQ(Split(Get("/wsdl", {}, copy.Program())).Head.rfind("Status: 200 OK\r\nContent-Type: text/html", 0), 0u);
    EXPECT_EQ(Get("/wsdl/admin", {}, copy.Program()).Stdout, Framed("403 Forbidden", kHtml, kForbidden));
}

// --- Bad input ------------------------------------------------------------------

TEST(BadInput, ClientTextIsEscapedInPages) {
    struct Case {
        std::string Name, Path;
        Env Extra;
        std::string Expected;
    } cases[] = {
        {"markup in the last segment",
         "/wsdl/<img src=x onerror=alert(1)>",
         {},
         Framed("404 Not Found", kHtml, NotFound("&lt;img src=x onerror=alert(1)&gt;"))},
        {"quotes in the last segment", "/wsdl/a\"b'c", {}, Framed("404 Not Found", kHtml, NotFound("a&quot;b'c"))},
        {"ampersand and percent-escapes",
         "/wsdl/%3Cb%3E&amp;",
         {},
         Framed("404 Not Found", kHtml, NotFound("%3Cb%3E&amp;amp;"))},
        {"dot segments", "/wsdl/..", {}, Framed("404 Not Found", kHtml, NotFound(".."))},
        {"encoded traversal",
         "/wsdl/..%2F..%2Fetc%2Fpasswd",
         {},
         Framed("404 Not Found", kHtml, NotFound("..%2F..%2Fetc%2Fpasswd"))},
        {"traversal fits no case", "/wsdl/../../etc/passwd", {}, Framed("200 OK", "", "")},
        {"markup in the host",
         "/",
         {{"HTTP_HOST", "\"><script>alert(1)</script>"}},
         Framed("200 OK", kHtml, OverviewPage("http://&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;/Hello.cgi"))},
        {"quotes in the script name",
         "/",
         {{"SCRIPT_NAME", "/a\"b<c>"}},
         Framed("200 OK", kHtml, OverviewPage("http://localhost/a&quot;b&lt;c&gt;"))},
    };
    for (const Case& c : cases) EXPECT_EQ(Get(c.Path, c.Extra).Stdout, c.Expected) << c.Name;
}

// The path ends in "/wsdl", so the list page answers, and its links repeat both the host and the
// path of the request.
TEST(BadInput, HostilePathInfoInListPageLinks) {
    std::string ns = PlatformNamespace();
    CgiResult result = Get("/wsdl/\"><b>x</b>/wsdl", {{"HTTP_HOST", "h\"<i>"}});
    // Written out by hand in escaped form, so that the expectation does not depend on an escaping
    // routine.
    std::string u = "http://h&quot;&lt;i&gt;/Hello.cgi/wsdl/&quot;&gt;&lt;b&gt;x&lt;/b&gt;/wsdl";
    EXPECT_EQ(result.Stdout, Framed("200 OK", kHtml, PortTypeListPage(u, ns)));
}

TEST(BadInput, ClientTextReachesXmlDocumentsEscaped) {
    // Holds a quote, angle brackets, apostrophes and something that already looks like an entity.
    // After parsing, the address must show "&amp;" again; a writer that left the ampersand alone
    // would give back a bare "&".
    const std::string host = "x\"><y a='1'>&amp;";
    CgiResult wsil = Get("/inspection.wsil", {{"HTTP_HOST", host}});
    auto document = ParseBody(wsil);
    auto services = Children(*document->DocumentElement(), "service");
    ASSERT_EQ(services.size(), 2u);
    // The parse above already fails if the host breaks out of its attribute; this checks that the
    // value also arrives unchanged.
    EXPECT_EQ(Children(*services[0], "description")[0]->FindAttribute("", "location")->Value,
              "http://" + host + "/Hello.cgi/wsdl/IHello");

    CgiResult wsdl = Get("/wsdl/IHello", {{"HTTP_HOST", host}});
    EXPECT_EQ(Ports(wsdl), (std::vector<Port>{{"IHelloPort", "http://" + host + "/Hello.cgi/soap/IHello"}}));
}

// The addresses the documents publish come from what the server says: no
// port when it gives none, or none that is a number; its own name when the
// client sent no Host (HTTP/1.0).
TEST(PublishedAddresses, AMissingPortOrHostLeavesNoHole) {
    // A port that is missing or not a number leaves the scheme at http and adds no colon. Without
    // a Host header the server's own name takes its place and the port rule applies to it, giving
    // "server.example:8080".
    struct Case {
        const char* name;
        Env extra;  // an empty value removes the variable
        std::string base;
    } cases[] = {
        {"no port", {{"SERVER_PORT", ""}}, "http://localhost/Hello.cgi"},
        {"a port that is no number", {{"SERVER_PORT", "http"}}, "http://localhost/Hello.cgi"},
        {"no Host",
         {{"HTTP_HOST", ""}, {"SERVER_NAME", "server.example"}, {"SERVER_PORT", "8080"}},
         "http://server.example:8080/Hello.cgi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = ParseBody(Get("/inspection.wsil", c.extra));
        auto services = Children(*document->DocumentElement(), "service");
        ASSERT_EQ(services.size(), 2u);
        EXPECT_EQ(Children(*services[0], "description")[0]->FindAttribute("", "location")->Value,
                  c.base + "/wsdl/IHello");
        // The WSDL document must publish the same base as the WS-Inspection document checked
        // above.
        EXPECT_EQ(Ports(Get("/wsdl/IHello", c.extra)), (std::vector<Port>{{"IHelloPort", c.base + "/soap/IHello"}}));
    }
}

TEST(BadInput, HostilePortListFiles) {
    // Well below the 1 MiB limit tested further down, so the address must come through uncut.
    std::string huge(400000, 'h');
    std::string binary;
    // 131 is odd, so the sequence runs through all 256 byte values before it repeats, 16 times in
    // all. It starts 7, 138, 13, and thus includes NUL and both line-end characters. No IHello
    // section comes out of it, so the default port is expected.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 131 + 7) & 0xFF);
    // The file is read as Windows-1252: the byte E9 comes out as the UTF-8 pair C3 A9. Control
    // characters that XML 1.0 cannot carry turn into one "?" each. In these literals a hex escape
    // ends at the first character that is no hex digit, which is why "z" can follow \x02 directly.
    struct Case {
        std::string Name, Ini;
        std::vector<Port> Expected;
    } cases[] = {
        {"binary bytes", binary, {{"IHelloPort", kB + "/soap/IHello"}}},
        {"huge line", "[IHello]\nBig=http://a/" + huge + "\n", {{"Big", "http://a/" + huge}}},
        {"huge line outside the section", huge + "\n[IHello]\nA=http://a/\n", {{"A", "http://a/"}}},
        {"markup in a port address",
         "[IHello]\nP\"<x>=http://a/\"><script>&amp;</script>\n",
         {{"P\"<x>", "http://a/\"><script>&amp;</script>"}}},
        {"8-bit text becomes UTF-8", "[IHello]\nPort\xE9=http://caf\xE9/\n", {{"Port\xC3\xA9", "http://caf\xC3\xA9/"}}},
        {"control bytes in an address", std::string("[IHello]\nP=http://a/\x01\x02z\n"), {{"P", "http://a/??z"}}},
    };
    for (const Case& c : cases) {
        ProgramCopy copy;
        copy.WriteFile("Hello_WSDLADMIN.INI", c.Ini);
        CgiResult result = Get("/wsdl/IHello", {}, copy.Program());
        // Checks the start of the head only, as the length depends on the case.
        EXPECT_EQ(Split(result).Head.rfind("Status: 200 OK\r\nContent-Type: text/xml; charset=\"utf-8\"\r\n", 0), 0u)
            << c.Name;
        EXPECT_EQ(Ports(result), c.Expected) << c.Name;
    }
}

TEST(BadInput, AnOversizedPortListFileIsReadUpToItsLimit) {
    // Past 1 MiB the file is cut at its last line break within the limit.
    std::string ini = "[IHello]\nFirst=http://first/\n" + std::string(1 << 20, ';') + "\nLate=http://late/\n";
    ProgramCopy copy;
    copy.WriteFile("Hello_WSDLADMIN.INI", ini);
    EXPECT_EQ(Ports(Get("/wsdl/IHello", {}, copy.Program())), (std::vector<Port>{{"First", "http://first/"}}));
}

// Only the port-list file beside the program is ever opened, whatever the path.
TEST(BadInput, OnlyThePortListFileIsOpened) {
    // Without strace there is nothing to observe, so the test is skipped, not failed.
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace not installed";
    if (testsupport::ThroughFastCgi()) GTEST_SKIP() << "traces the system calls of a process of its own";
    ProgramCopy copy;
    copy.WriteFile("Hello_WSDLADMIN.INI", "[IHello]\nA=http://a/\n");
    // The log lies in the copy's directory, but strace writes it itself and its own calls are not
    // traced, so it does not show up as a file the program opened.
    std::string log = copy.Dir() + "/trace.log";
    std::string wrapper = copy.Dir() + "/traced.sh";
    {
        // The stream lives in a block of its own so that the script is written out and closed
        // before it is run.
        std::ofstream script(wrapper);
        // exec replaces the shell, and tracing starts with the program, so files the shell opens
        // do not appear. The CGI environment passes through unchanged. The stat calls are traced
        // beside the open calls, so a mere look at another file counts too.
        script << "#!/bin/sh\nexec /usr/bin/strace -qq -f -e trace=open,openat,creat,stat,newfstatat,statx -o " << log
               << " " << copy.Program() << "\n";
    }
    // The script is started like the program itself and therefore needs the execute permission.
    chmod(wrapper.c_str(), 0700);
    // Only the first path is a plain request; the others try to steer the program to a file of the
    // client's choice, in encoded and plain form.
    for (std::string path : {"/wsdl/IHello", "/wsdl/..%2FHello_WSDLADMIN.INI", "/wsdl/../../etc/passwd",
                             "/wsdl/%2Fetc%2Fpasswd", "/wsdl/IHello/..", "/wsdl/Hello_WSDLADMIN.INI"}) {
        // Otherwise a run in which strace wrote no log would be judged by the one before.
        std::filesystem::remove(log);
        CgiResult result = RunCgi(CgiEnv("GET", path), {}, wrapper);
        // strace can be installed and still not be allowed to trace, as in some containers. A run
        // that failed but gave output is not excused and goes on to the checks.
        if (result.ExitCode != 0 && result.Stdout.empty())
            GTEST_SKIP() << "strace cannot trace here: " << result.Stderr;
        std::ifstream in(log);
        std::string line;
        while (std::getline(in, line)) {
            // The first quoted text on a line is the path: openat(AT_FDCWD, "/tmp/a", O_RDONLY)
            // yields /tmp/a. Lines without a quote, such as exit notices, name no file.
            std::size_t quote = line.find('"');
            if (quote == std::string::npos) continue;
            std::string opened = line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
            // The dynamic loader and the sanitizers' runtime read their own files.
            bool runtime = false;
            // "/lib" has no slash at its end, so it covers "/lib64" as well. Of /etc only the
            // loader's own files are let through, so opening /etc/passwd would fail the test.
            for (const char* prefix : {"/lib", "/usr/", "/etc/ld.so", "/proc/", "/sys/", "/dev/"})
                runtime = runtime || opened.rfind(prefix, 0) == 0;
            // An empty path comes from a stat call on a file that is already open.
            if (opened.empty() || runtime) continue;
            // A request that opens no file of its own passes as well; the test only limits what
            // may be opened.
            EXPECT_EQ(opened, copy.Dir() + "/Hello_WSDLADMIN.INI") << path << ": " << line;
        }
    }
}

// --- The publishing service through the SOAP endpoint ------------------------

std::string Envelope(const std::string& operation, const std::string& arguments) {
    // The arguments go in as ready markup, so the caller escapes any text in them. The operation
    // element is in the platform namespace, which ReturnOf expects of the response too.
    return "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:ns=\"" +
           PlatformNamespace() +
           "\"><soap:Body soap:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
           "<ns:" +
           operation + ">" + arguments + "</ns:" + operation + "></soap:Body></soap:Envelope>";
}

// The "return" element of a SOAP response, or nullptr.
const xml::Node* ReturnOf(const xml::Document& document, const std::string& operation) {
    const xml::Node* body = nullptr;
    for (const auto& child : document.DocumentElement()->ChildNodes())
        if (child->IsElement() && child->LocalName() == "Body") body = child;
    if (!body) return nullptr;
    const xml::Node* response = body->FirstChildElement();
    if (!response || response->LocalName() != operation + "Response" || response->NamespaceURI() != PlatformNamespace())
        return nullptr;
    return response->FirstChildElement();
}

// Text between the elements, such as line breaks, is skipped. An element without text still counts
// as an empty item.
std::vector<std::string> Items(const xml::Node& array) {
    std::vector<std::string> items;
    for (const auto& child : array.ChildNodes())
        if (child->IsElement()) items.push_back(child->Text());
    return items;
}

// A request reaches the service in two ways here: by the interface name in the path, where the
// SOAPAction may be empty, or at plain "/soap", where each case sends the action.
TEST(PublishingService, FourOperationsThroughTheSoapEndpoint) {
    // The quotes are part of the header's value.
    const std::string action = "\"" + PlatformNamespace() + "-IWSDLPublish\"";
    struct Case {
        std::string Operation, Arguments, SoapAction, Path;
    } cases[] = {
        {"GetPortTypeList", "", action, "/soap/IWSDLPublish"},
        {"GetPortTypeList", "", "", "/soap/IWSDLPublish"},
        {"GetTypeSystemsList", "", action, "/soap"},
        {"GetWSDLForPortType", "<PortType xsi:type=\"xsd:string\">ihello</PortType>", action, "/soap"},
        {"GetWSDLForPortType", "<PortType xsi:type=\"xsd:string\">IFoo</PortType>", action, "/soap"},
        {"GetXSDForTypeSystem", "<TypeSystem xsi:type=\"xsd:string\">" + PlatformNamespace() + "</TypeSystem>", action,
         "/soap"},
        {"GetXSDForTypeSystem", "<TypeSystem xsi:type=\"xsd:string\">urn:none</TypeSystem>", action, "/soap"},
    };
    for (const Case& c : cases) {
        std::string body = Envelope(c.Operation, c.Arguments);
        // CONTENT_LENGTH has to be the byte count of exactly this body, so the body is built first
        // and passed along as the program's input.
        CgiResult result =
            RunCgi(CgiEnv("POST", c.Path,
                          {{"CONTENT_LENGTH", std::to_string(body.size())}, {"HTTP_SOAPACTION", c.SoapAction}}),
                   body);
        std::string label = c.Operation + " " + c.Arguments;
        Answer answer = Split(result);
        ASSERT_EQ(answer.Head.rfind("Status: 200 OK\r\nContent-Type: text/xml; charset=\"utf-8\"\r\n", 0), 0u)
            << label << result.Stdout;
        auto document = xml::Document::Parse(answer.Body);
        const xml::Node* ret = ReturnOf(*document, c.Operation);
        // Must stop the test, because each branch below reads through the pointer.
        ASSERT_NE(ret, nullptr) << label << answer.Body;
        if (c.Operation == "GetPortTypeList") {
            // The whole registry, with InquireSoap, which the pages leave out. IWSDLPublish comes
            // before IHello here, the reverse of their order on the pages.
            EXPECT_EQ(Items(*ret), (std::vector<std::string>{"InquireSoap", "IWSDLPublish", "IHello"}));
        } else if (c.Operation == "GetTypeSystemsList") {
            std::vector<std::string> items = Items(*ret);
            ASSERT_GE(items.size(), 2u);
            EXPECT_EQ(items[0], "http://www.w3.org/2001/XMLSchema");
            EXPECT_NE(std::find(items.begin(), items.end(), PlatformNamespace()), items.end());
            // Compares each item with those before it, so no namespace may be listed twice.
            for (std::size_t i = 0; i < items.size(); ++i)
                for (std::size_t j = 0; j < i; ++j) EXPECT_NE(items[i], items[j]);
        } else if (c.Arguments.find("IFoo") != std::string::npos || c.Arguments.find("urn:none") != std::string::npos) {
            // An unknown port type or namespace is no fault: the call succeeds with status 200 and
            // an empty text.
            EXPECT_EQ(ret->Text(), "") << label;
        } else {
            // The document travels as text, with the publisher's target
            // namespace (the document itself is compared elsewhere).
            auto inner = xml::Document::Parse(ret->Text());
            const xml::Node& root = *inner->DocumentElement();
            if (c.Operation == "GetWSDLForPortType") {
                EXPECT_EQ(root.LocalName(), "definitions");
                // The request asked for "ihello", so the registered spelling here shows that the
                // lookup ignores case on this way too.
                EXPECT_EQ(root.FindAttribute("", "name")->Value, "IHelloservice");
                ASSERT_NE(root.FindAttribute("", "targetNamespace"), nullptr);
                EXPECT_EQ(root.FindAttribute("", "targetNamespace")->Value, "http://hello-soap.example/wsdl");
            } else {
                // Compares the name with its prefix, so a schema written under another prefix
                // fails although it would mean the same.
                EXPECT_EQ(root.QualifiedName(), "xs:schema");
                EXPECT_EQ(root.FindAttribute("", "targetNamespace")->Value, PlatformNamespace());
            }
        }
    }
}

}  // namespace

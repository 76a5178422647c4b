// The SOAP endpoint end to end: Hello.cgi run as a process with a CGI
// environment and a body, its output compared byte for byte.
#include "support/CgiOutput.h"
#include "support/CgiProcess.h"
#include "support/SoapMessages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::CgiEnv;
using testsupport::Env;
using testsupport::RunCgi;

using testsupport::ConverterFault;
using testsupport::FixedFault;
using testsupport::Http;
using testsupport::kEnvelopeOpen;
using testsupport::kHelloResponse;
// The request that many cases post unchanged, so that a different answer comes from the path, the
// action or the environment and not from the envelope.
const std::string& kSayHello = testsupport::kSayHelloRequest;
const std::string& kEnvelopeStart = testsupport::kEnvelopeOpen;

const std::string kOk = "200 OK";
const std::string kFailed = "500 Internal Server Error";

// A POST of `body` to `path`; `extra` adds or overrides variables (the
// content length defaults to the body's size).
testsupport::CgiResult Post(const std::string& path, const std::string& soapAction, const std::string& body,
                            Env extra = {}) {
    // The length counts bytes, not characters, and is just a default: a case can declare 500 for a
    // 40-byte body.
    Env vars = {{"CONTENT_TYPE", "text/xml; charset=utf-8"}, {"CONTENT_LENGTH", std::to_string(body.size())}};
    // An empty action leaves the variable out. A header that is present but blank is another
    // request, written in the cases as two double quotes.
    if (!soapAction.empty()) vars.emplace_back("HTTP_SOAPACTION", soapAction);
    // Appended after the defaults, so an overridden name stands twice in the list, the default
    // first: CONTENT_LENGTH 40, then 500. The override counts on that order.
    for (auto& v : extra) vars.push_back(std::move(v));
    return RunCgi(CgiEnv("POST", path, vars), body);
}

// Rows are filled by position: path, action and body are all strings, so swapping two of them
// still compiles.
struct Case {
    const char* name;
    std::string path;
    std::string soapAction;
    std::string body;
    Env extra;
    std::string expected;
};

// Runs the program once per row. The checks are EXPECT, so a failing row does not hide the rows
// after it, and the trace tells which row it was.
void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::CgiResult r = Post(c.path, c.soapAction, c.body, c.extra);
        // Holds for the fault rows too: a SOAP fault is reported in the answer, while the process
        // ends with 0 and leaves standard error empty.
        EXPECT_EQ(r.ExitCode, 0);
        EXPECT_EQ(r.Stderr, "");
        EXPECT_EQ(r.Stdout, c.expected);
    }
}

// An action picks the interface by the text before '#', with surrounding quotes ignored;
// "urn:HelloIntf-IHello#Other" still runs SayHello, because the method comes from the Body. With
// no action, or just two quotes, the last path segment picks it, in any letter case.
TEST(SoapEndpoint, SayHelloAnswersWhicheverWayTheTargetIsNamed) {
    const std::string ok = Http(kOk, kHelloResponse);
    RunCases({
        {"action with operation", "/soap/IHello", "urn:HelloIntf-IHello#SayHello", kSayHello, {}, ok},
        {"quoted action", "/soap/IHello", "\"urn:HelloIntf-IHello#SayHello\"", kSayHello, {}, ok},
        {"namespace alone", "/soap/IHello", "urn:HelloIntf-IHello", kSayHello, {}, ok},
        {"other operation in the action", "/soap/IHello", "urn:HelloIntf-IHello#Other", kSayHello, {}, ok},
        {"action decides, not the path", "/soap/Nothing", "urn:HelloIntf-IHello#SayHello", kSayHello, {}, ok},
        {"no action, by path", "/soap/IHello", "", kSayHello, {}, ok},
        {"no action, path in small letters", "/soap/ihello", "", kSayHello, {}, ok},
        {"no action, route in capitals", "/SOAP/IHello", "", kSayHello, {}, ok},
        {"two double quotes, by path", "/soap/IHello", "\"\"", kSayHello, {}, ok},
        {"any content type", "/soap/IHello", "", kSayHello, {{"CONTENT_TYPE", "text/plain"}}, ok},
        {"multipart in other letter case is a plain envelope",
         "/soap/IHello",
         "",
         kSayHello,
         {{"CONTENT_TYPE", "Multipart/Related; boundary=x"}},
         ok},
        {"length set only as HTTP_CONTENT_LENGTH",
         "/soap/IHello",
         "",
         kSayHello,
         {{"CONTENT_LENGTH", ""}, {"HTTP_CONTENT_LENGTH", std::to_string(kSayHello.size())}},
         ok},
    });
}

// The messages quote the action or path as received, not the name looked up:
// "urn:HelloIntf-IHELLO#SayHello" keeps its operation, and a quoted action keeps its quotes.
TEST(SoapEndpoint, FailuresBeforeTheCallGetTheFixedTextFaultWith500) {
    // Ends in a blank because each use appends the action or path as it was sent, for example
    // "#SayHello" or "/soap/InquireSoap".
    const std::string classless =
        "Aucune classe invoquable recensée pour implémenter l'interface inquire_v1.InquireSoap de (action/chemin "
        "soap) ";
    // Forty bytes against a declared 500 make the read run dry, so the fault names the stream and
    // the cut XML is not reported.
    const std::string shortBody = kSayHello.substr(0, 40);
    // A length that is blank, negative or not a number gives the write message; a valid one larger
    // than the body gives the read message. The last row joins a short body with a path that has
    // no entry: the read message wins, which fixes the order. A lone double quote and "#SayHello"
    // both come down to an empty action and meet the class-less entry, while two double quotes
    // fall back to the path.
    RunCases({
        {"no entry for the path",
         "/soap",
         "",
         kSayHello,
         {},
         Http(kFailed, FixedFault("Aucune interface recensée pour l'URL '/soap'"))},
        {"trailing slash leaves an empty name",
         "/soap/IHello/",
         "",
         kSayHello,
         {},
         Http(kFailed, FixedFault("Aucune interface recensée pour l'URL '/soap/IHello/'"))},
        {"action compared with its letter case, path not tried",
         "/soap/IHello",
         "urn:HelloIntf-IHELLO#SayHello",
         kSayHello,
         {},
         Http(kFailed, FixedFault("Aucune interface recensée pour l'action soap 'urn:HelloIntf-IHELLO#SayHello'"))},
        {"quoted action is quoted in the message",
         "/soap/IHello",
         "\"urn:x\"",
         kSayHello,
         {},
         Http(kFailed, FixedFault("Aucune interface recensée pour l'action soap '\"urn:x\"'"))},
        {"empty action after the cut finds the class-less UDDI entry",
         "/soap/IHello",
         "#SayHello",
         kSayHello,
         {},
         Http(kFailed, FixedFault(classless + "#SayHello"))},
        {"one double quote", "/soap/IHello", "\"", kSayHello, {}, Http(kFailed, FixedFault(classless + "\""))},
        {"UDDI entry by path",
         "/soap/InquireSoap",
         "",
         kSayHello,
         {},
         Http(kFailed, FixedFault(classless + "/soap/InquireSoap"))},
        {"markup in the action is escaped",
         "/soap/IHello",
         "a&b<c",
         kSayHello,
         {},
         Http(kFailed, FixedFault("Aucune interface recensée pour l'action soap 'a&amp;b&lt;c'"))},
        {"8-bit path goes out as UTF-8",
         "/soap/caf\xE9",
         "",
         kSayHello,
         {},
         Http(kFailed, FixedFault("Aucune interface recensée pour l'URL '/soap/caf\xC3\xA9'"))},
        {"body shorter than declared",
         "/soap/IHello",
         "",
         shortBody,
         {{"CONTENT_LENGTH", "500"}},
         Http(kFailed, FixedFault("Erreur de lecture du flux"))},
        {"a declared length at the limit, far beyond the body",
         "/soap/IHello",
         "",
         shortBody,
         {{"CONTENT_LENGTH", "1048576"}},
         Http(kFailed, FixedFault("Erreur de lecture du flux"))},
        {"no content length",
         "/soap/IHello",
         "",
         kSayHello,
         {{"CONTENT_LENGTH", ""}},
         Http(kFailed, FixedFault("Erreur d'écriture dans le flux"))},
        {"negative content length",
         "/soap/IHello",
         "",
         kSayHello,
         {{"CONTENT_LENGTH", "-5"}},
         Http(kFailed, FixedFault("Erreur d'écriture dans le flux"))},
        {"content length not a number",
         "/soap/IHello",
         "",
         kSayHello,
         {{"CONTENT_LENGTH", "abc"}},
         Http(kFailed, FixedFault("Erreur d'écriture dans le flux"))},
        {"the body is read before the target is looked up",
         "/soap",
         "",
         shortBody,
         {{"CONTENT_LENGTH", "500"}},
         Http(kFailed, FixedFault("Erreur de lecture du flux"))},
    });
}

TEST(SoapEndpoint, AccentedLettersLeaveAsTwoUtf8Bytes) {
    // "/soap" has no entry, so the fault text contains "recensée". Other tests compare with
    // accents typed in this source; here the bytes are spelled out.
    testsupport::CgiResult r = Post("/soap", "", kSayHello);
    // The literal is split because a hex escape takes all the hex digits that follow: in "\xA9e"
    // the 'e' would become part of the escape.
    EXPECT_NE(r.Stdout.find("recens\xC3\xA9"
                            "e"),
              std::string::npos);
    EXPECT_EQ(r.Stdout.find('\xE9'), std::string::npos);
}

// Faults the converter writes once the target is known go out with 500 as
// well: a fault is never a success on the wire.
TEST(SoapEndpoint, ConverterFaultsGoOutWith500) {
    const std::string bad = "Requête SOAP incorrecte";
    // Opens a SOAP 1.1 envelope and leaves it open; the rows that use it add the end tag.
    const std::string env = R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/">)";
    // Each body is well-formed XML for a target that exists, so the fault comes from the
    // envelope's content. The SOAP 1.2 row has the right element names and a SayHello call; its
    // namespace alone gets it refused.
    RunCases({
        {"no Body", "/soap/IHello", "", env + "<s:Header/></s:Envelope>", {}, Http(kFailed, ConverterFault(bad))},
        {"empty Body",
         "/soap/IHello",
         "",
         env + "<s:Body></s:Body></s:Envelope>",
         {},
         Http(kFailed, ConverterFault(bad))},
        {"Body holding only a comment",
         "/soap/IHello",
         "",
         env + "<s:Body><!-- x --></s:Body></s:Envelope>",
         {},
         Http(kFailed, ConverterFault(bad))},
        {"unknown method",
         "/soap/IHello",
         "urn:HelloIntf-IHello#Foo",
         env + "<s:Body><Foo/></s:Body></s:Envelope>",
         {},
         Http(kFailed, ConverterFault("Aucune méthode nommée 'Foo' n'est supportée par l'interface 'IHello'"))},
        {"SOAP 1.2 envelope",
         "/soap/IHello",
         "",
         R"(<e:Envelope xmlns:e="http://www.w3.org/2003/05/soap-envelope"><e:Body><SayHello/></e:Body></e:Envelope>)",
         {},
         Http(kFailed, ConverterFault(bad))},
    });
}

TEST(SoapEndpoint, EmptyBodyIsAParseFaultFromTheConverter) {
    // Zero is a valid length, unlike a blank one: reading succeeds with nothing, and parsing is
    // what fails.
    testsupport::CgiResult r = Post("/soap/IHello", "", "", {{"CONTENT_LENGTH", "0"}});
    // Stops before the number, because the length depends on the parser's message, which this test
    // does not fix in full.
    const std::string head =
        "Status: 500 Internal Server Error\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: ";
    ASSERT_EQ(r.Stdout.compare(0, head.size(), head), 0) << r.Stdout;
    const std::string body = testsupport::SplitCgiOutput(r.Stdout).Body;
    const std::string prefix =
        kEnvelopeStart + "<SOAP-ENV:Body><SOAP-ENV:Fault><faultactor/><faultcode>SOAP-ENV:Server</faultcode>";
    EXPECT_EQ(body.compare(0, prefix.size(), prefix), 0) << body;
    EXPECT_NE(body.find("Ligne: 1"), std::string::npos) << body;
}

TEST(SoapEndpoint, MandatoryHeaderFaultKeepsItsCodeAndGoesOutWith500) {
    // The Body is a normal SayHello call, so the header marked as mandatory is the sole cause of
    // the fault.
    const std::string body = R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Header>)"
                             R"(<Auth s:mustUnderstand="1"/></s:Header><s:Body><SayHello/></s:Body></s:Envelope>)";
    testsupport::CgiResult r = Post("/soap/IHello", "", body);
    // With position 0, rfind can match at the start alone: the result is 0 or npos, which makes it
    // a prefix test.
    EXPECT_EQ(r.Stdout.rfind("Status: 500 Internal Server Error\r\n", 0), 0u) << r.Stdout;
    EXPECT_NE(r.Stdout.find("<faultcode>SOAP-ENV:MustUnderstand</faultcode>"), std::string::npos) << r.Stdout;
}

TEST(SoapEndpoint, MultipartRelatedIsAnsweredFromItsRootPart) {
    // Not XML, and placed first in the first row: taking the first part there instead of the one
    // named by start would fail.
    const std::string attachment = "Content-Type: text/plain\r\nContent-ID: <att>\r\n\r\nnot an envelope";
    // The Content-ID equals the start parameter, angle brackets included. The blank line ends the
    // part's headers.
    const std::string root = "Content-Type: text/xml; charset=utf-8\r\nContent-ID: <root@x>\r\n\r\n" + kSayHello;
    const std::string ok = Http(kOk, kHelloResponse);
    // The second row also has text before the first delimiter, which must be skipped. The last row
    // sends a bare envelope under a multipart type: it is refused, not taken as a plain envelope.
    RunCases({
        {"start names the second part",
         "/soap/IHello",
         "",
         "--MIME\r\n" + attachment + "\r\n--MIME\r\n" + root + "\r\n--MIME--\r\n",
         {{"CONTENT_TYPE", R"(multipart/related; type="text/xml"; start="<root@x>"; boundary="MIME")"}},
         ok},
        {"no start: the first part",
         "/soap/IHello",
         "",
         "preamble\r\n--b1\r\n" + root + "\r\n--b1\r\n" + attachment + "\r\n--b1--",
         {{"CONTENT_TYPE", "multipart/related; boundary=b1"}},
         ok},
        {"unknown start: the first part",
         "/soap/IHello",
         "",
         "--b1\r\n" + root + "\r\n--b1--",
         {{"CONTENT_TYPE", "multipart/related; boundary=b1; start=\"<nowhere>\""}},
         ok},
        {"a package without parts",
         "/soap/IHello",
         "",
         kSayHello,
         {{"CONTENT_TYPE", "multipart/related; boundary=b1"}},
         Http(kFailed, FixedFault("Paquet MIME incorrect : aucune partie trouvée"))},
    });
}

TEST(SoapEndpoint, PublishingServiceIsCalledByTheSameRoad) {
    // No action is sent, so the path picks the service, and the method element is accepted without
    // a namespace.
    const std::string call = R"(<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>)"
                             R"(<GetPortTypeList/></soap:Body></soap:Envelope>)";
    testsupport::CgiResult r = Post("/soap/IWSDLPublish", "", call);
    EXPECT_EQ(r.Stdout.rfind("Status: 200 OK\r\nContent-Type: text/xml; charset=\"utf-8\"\r\n", 0), 0u) << r.Stdout;
    // The order of the items is part of the check. InquireSoap is listed although calling it gives
    // the class-less fault.
    EXPECT_NE(r.Stdout.find("<item>InquireSoap</item><item>IWSDLPublish</item><item>IHello</item>"), std::string::npos)
        << r.Stdout;
}

}  // namespace

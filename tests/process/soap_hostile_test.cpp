// The SOAP endpoint against hostile and unusual envelopes: the real program,
// a CGI environment and a body, and the exact bytes it writes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/CgiOutput.h"
#include "support/CgiProcess.h"
#include "support/SoapMessages.h"

namespace {

using testsupport::CgiResult;
using testsupport::Env;

// Envelope() and the edge cases that write their own envelope share this namespace. kSoap12 uses
// another one, and that difference alone gets it refused.
const std::string kEnvNs = "http://schemas.xmlsoap.org/soap/envelope/";
const std::string kAction = "urn:HelloIntf-IHello#SayHello";

// --- What goes out -------------------------------------------------------

using testsupport::FixedFault;
using testsupport::Http;
using testsupport::kEnvelopeOpen;
// Opens the Body of a successful reply only; the fault bodies below open a plain Body without
// encodingStyle. Both kinds end with kClose, which therefore has to close the Body as well as the
// Envelope.
const std::string kRpcBody = "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";
const std::string& kClose = testsupport::kEnvelopeClose;

// `ret` goes in as it stands, so the caller passes finished markup with its text already escaped.
// With operation "SayHello" the wrapper element becomes NS1:SayHelloResponse.
std::string Response(const std::string& ns, const std::string& operation, const std::string& ret) {
    return kEnvelopeOpen + kRpcBody + "<NS1:" + operation + "Response xmlns:NS1=\"" + ns + "\">" + ret +
           "</NS1:" + operation + "Response>" + kClose;
}
// The one successful answer to SayHello. Every accepted envelope must produce exactly these bytes,
// so any trace of the request leaking into the reply fails the comparison.
const std::string kHello = Http(
    "200 OK", Response("urn:HelloIntf-IHello", "SayHello", "<return xsi:type=\"xsd:string\">Hello World!</return>"));

// The converter's fault for an ordinary exception.
std::string ServerFault(const std::string& message) { return testsupport::ConverterFault(message); }
// `entry` is the local name of the header entry, without its prefix: a mandatory h:Auth is
// reported as 'Auth'. It is inserted unescaped, which suits the plain names used here.
std::string MustUnderstandFault(const std::string& entry) {
    return kEnvelopeOpen +
           "<SOAP-ENV:Body><SOAP-ENV:Fault><faultactor/><faultcode>SOAP-ENV:MustUnderstand</faultcode>"
           "<faultstring>L'en-tête soap " +
           entry +
           " n'a pu être géré car l'attribut 'mustUnderstand' est à True</faultstring>"
           "<detail><NS1:ERemotableException xmlns:NS1=\"urn:InvokeRegistry\" xsi:type=\"NS1:ERemotableException\"/>"
           "</detail></SOAP-ENV:Fault>" +
           kClose;
}

const std::string k500 = "500 Internal Server Error";
// The bare message, with no reason after it, is expected for envelopes that parse but have the
// wrong shape: a wrong root element, no Body, or a Body without a method element.
const std::string kBad = "Requête SOAP incorrecte";
const std::string kDoctype =
    "Requête SOAP incorrecte : un message SOAP ne doit pas contenir de déclaration de type de document";
// The number is part of the expected text, so changing the depth limit in the program means
// changing this string too.
const std::string kTooDeep = "Requête SOAP incorrecte : plus de 1000 niveaux d'éléments imbriqués";

// --- What goes in --------------------------------------------------------

std::string Envelope(const std::string& inner, const std::string& attrs = "") {
    // `attrs` follows the closing quote of the namespace declaration directly, so it must begin
    // with a space. `inner` is not escaped, which lets a case inject whatever markup it wants.
    return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + kEnvNs + "\"" + attrs + ">" + inner + "</SOAP-ENV:Envelope>";
}
// Uses the SOAP-ENV prefix without declaring it, so the result is only meaningful inside
// Envelope().
std::string Body(const std::string& inner) { return "<SOAP-ENV:Body>" + inner + "</SOAP-ENV:Body>"; }
const std::string kCall = Body("<NS1:SayHello xmlns:NS1=\"urn:HelloIntf-IHello\"/>");
const std::string& kSayHello = testsupport::kSayHelloRequest;
// The h prefix is declared on the entry itself, but mustUnderstand takes its namespace from the
// surrounding Envelope(). Without that namespace the attribute is ignored, as
// MustUnderstandWithoutNamespace shows.
const std::string kMandatory =
    "<SOAP-ENV:Header><h:Auth xmlns:h=\"urn:h\" SOAP-ENV:mustUnderstand=\"1\"/></SOAP-ENV:Header>";

// A count of zero gives an empty string. Reserving the full size first avoids repeated
// reallocation for the large cases, such as 100000 nested tags.
std::string Repeat(const std::string& text, std::size_t count) {
    std::string out;
    out.reserve(text.size() * count);
    for (std::size_t i = 0; i < count; ++i) out += text;
    return out;
}

// " a0='' a1='' ..." with `count` attributes.
std::string Attributes(std::size_t count) {
    // The index keeps the names distinct. XML forbids the same attribute twice on one element, so
    // repeated names would test that error and never reach the attribute budget.
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += " a" + std::to_string(i) + "=''";
    return out;
}

// Only correct for ASCII, where each byte becomes one 16-bit unit with a zero high byte: '<' is 3C
// 00 in little endian and 00 3C in big endian. The result has 2 + 2n bytes for n characters.
// Utf16Truncated keeps 2n - 41 of them, an odd number, so its input stops in the middle of a unit.
std::string Utf16(const std::string& ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        if (bigEndian) out += '\0';
        out += c;
        if (!bigEndian) out += '\0';
    }
    return out;
}

// POST /soap/IHello as a web server runs it; `extra` overrides the defaults
// (an empty value removes a variable).
CgiResult Post(const std::string& body, const Env& extra = {}, double timeout = 20.0) {
    // CONTENT_LENGTH is the real size of the body unless a case replaces it.
    // DeclaredLengthFarLarger does so with 1048576, which is exactly the default limit: the
    // request is not refused with 413, and the program runs into the end of its input instead.
    Env vars = {
        {"HTTP_SOAPACTION", kAction}, {"CONTENT_TYPE", "text/xml"}, {"CONTENT_LENGTH", std::to_string(body.size())}};
    // Appended after the defaults so that an entry of the same name in `extra` takes precedence;
    // putting them first would reverse that.
    for (const auto& e : extra) vars.push_back(e);
    // HELLO_CGI_PATH comes from the build. It is spelled out here only because the timeout is the
    // argument after it.
    return testsupport::RunCgi(testsupport::CgiEnv("POST", "/soap/IHello", vars), body, HELLO_CGI_PATH, timeout);
}

// EXPECT rather than ASSERT, so that one failing run reports all four facts: a hang, a crash by
// signal, a failing exit code and stray diagnostics can then be told apart.
void ExpectCleanExit(const CgiResult& r) {
    EXPECT_FALSE(r.TimedOut);
    EXPECT_EQ(r.Signal, 0);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Stderr, "");
}

// Takes the sequence length from the lead byte, then checks the continuation bytes. For C3 A9, C3
// >> 5 is 6, so n is 2, and A9 & C0 is 80, so the pair passes. C0 and C1 are refused because they
// could only start overlong forms, and lead bytes above F4 because they lie beyond the last code
// point.
bool ValidUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80                      ? 1
                        : (c >> 5) == 6 && c >= 0xC2  ? 2
                        : (c >> 4) == 14              ? 3
                        : (c >> 3) == 30 && c <= 0xF4 ? 4
                                                      : 0;
        // n is 0 for a stray continuation byte or an impossible lead byte. The length test must
        // come before the loop below, which would otherwise read past the end when the text stops
        // inside a sequence.
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        // Moves to the next lead byte; n is at least 1 here, so the loop always ends.
        i += n;
    }
    return true;
}

// Character data as the writer leaves it: no raw "<", and every "&" starts
// one of the references the writer uses.
bool EscapedText(const std::string& s) {
    // Quotation marks are not checked, because the writer leaves them raw in character data, as
    // the expected reply of SoapActionWithMarkup shows.
    if (s.find('<') != std::string::npos) return false;
    for (std::size_t at = s.find('&'); at != std::string::npos; at = s.find('&', at + 1)) {
        bool known = false;
        // compare() shortens its range at the end of the string, so a reference cut off there,
        // such as "&am", is simply unequal and makes the function return false.
        for (const char* ref : {"&amp;", "&lt;", "&gt;", "&#13;"})
            known = known || s.compare(at, std::strlen(ref), ref) == 0;
        if (!known) return false;
    }
    return true;
}

// Builds the expected form of a quoted source line. Each input byte is looked at once, so the "&"
// of an inserted reference is never escaped again, and UTF-8 sequences pass through unchanged. CR
// is not turned into a reference, so the sources must not contain one.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// --- The hostile table ---------------------------------------------------

// A body the parser rejects: the reason is the parser's, the rest is fixed.
struct ParseErrorOf {
    // Counted from 1 and compared with the number after "Ligne: " in the fault.
    int Line;
    std::string Source;  // the first 40 characters of the offending line
};

struct HostileCase {
    // Becomes the last part of the test's name, so it must be unique within its table and made of
    // letters and digits.
    const char* Name;
    // May hold NUL bytes, but then has to be built with an explicit length, since a plain literal
    // would end at the NUL. NulByte passes 22: ten characters for the opening tag, one NUL and
    // eleven for the closing tag.
    std::string Body;
    // Handed to Post(), where it overrides the defaults. PathWithMarkup sends an empty
    // HTTP_SOAPACTION to remove that variable, so the fault speaks of the URL and not of the
    // action.
    Env Extra;
    // Exactly one of these is set: the whole reply, or a parse-error fault.
    std::string Reply;
    // Chooses the branch in the test: when it is set, Reply is not looked at, and the rows give ""
    // for it. Rows with a complete reply leave it out and get nullptr. It points at the constants
    // below, which outlive the table.
    const ParseErrorOf* ParseError = nullptr;
};

const ParseErrorOf kLine1Hello{1, "hello, world"};
const ParseErrorOf kLine1Empty{1, ""};
// Several rows share this value, so their bodies must begin with the same 40 characters as
// kSayHello. That is why they put the XML declaration in front of Envelope(): 21 characters of
// declaration and 19 for "<SOAP-ENV:Envelope" with its space make 40.
const ParseErrorOf kLine1Envelope{1, kSayHello.substr(0, 40)};
// Characters that 8-bit text cannot hold are quoted as they were sent.
const ParseErrorOf kLine1OutsideCodePage{1, "<a>\xCE\xA9\xE4\xB8\xAD<"};

// Each entity repeats the previous one ten times, so lol9 stands for 10^9 copies of "lol", or
// three thousand million characters. The expected reply is the document type fault, which needs
// none of that expansion.
const std::string kLaughs =
    "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
    "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
    "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
    "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
    "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">"
    "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">"
    "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">"
    "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">"
    "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">"
    "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">]>" +
    Envelope(Body("<SayHello>&lol9;</SayHello>"));

// `depth` counts only the inner elements; Envelope, Body and SayHello add three more levels.
// 100000 is far above the limit of 1000 quoted in kTooDeep.
std::string Nested(std::size_t depth) {
    return Envelope(Body("<SayHello>" + Repeat("<a>", depth) + Repeat("</a>", depth) + "</SayHello>"));
}

// `last` follows the optional entries, so a mandatory one there is found only if every entry
// before it has been passed over. With 5000 entries the message has about 5000 elements,
// attributes and namespace declarations each, well under the budgets of 10000, so no budget fault
// hides the result.
std::string ManyHeaderEntries(std::size_t count, const std::string& last) {
    return Envelope("<SOAP-ENV:Header>" +
                    Repeat("<h:E xmlns:h=\"urn:h\" SOAP-ENV:mustUnderstand=\"0\">x</h:E>", count) + last +
                    "</SOAP-ENV:Header>" + kCall);
}

const HostileCase kHostileCases[] = {
    {"NotXml", "hello, world", {}, "", &kLine1Hello},
    {"EmptyBody", "", {}, "", &kLine1Empty},
    {"SourceOutsideCodePage", "<a>\xCE\xA9\xE4\xB8\xAD<", {}, "", &kLine1OutsideCodePage},
    {"Truncated", kSayHello.substr(0, kSayHello.size() - 20), {}, "", &kLine1Envelope},
    {"InvalidUtf8",
     "<?xml version=\"1.0\"?>" + Envelope(Body("<SayHello>\xC3\x28\xFF</SayHello>")),
     {},
     "",
     &kLine1Envelope},
    {"NulByte",
     std::string("<?xml version=\"1.0\"?>") + Envelope(Body(std::string("<SayHello>\0</SayHello>", 22))),
     {},
     "",
     &kLine1Envelope},
    {"UndefinedEntityWithoutDtd",
     "<?xml version=\"1.0\"?>" + Envelope(Body("<SayHello>&xxe;</SayHello>")),
     {},
     "",
     &kLine1Envelope},
    {"Utf16LittleEndianWithBom", Utf16(kSayHello, false), {}, kHello},
    {"Utf16BigEndianWithBom", Utf16(kSayHello, true), {}, kHello},
    {"Utf16Truncated", Utf16(kSayHello, false).substr(0, 2 * kSayHello.size() - 41), {}, "", &kLine1Envelope},
    {"EntityExpansionBomb", kLaughs, {}, Http(k500, ServerFault(kDoctype))},
    {"ExternalDtd",
     "<?xml version=\"1.0\"?><!DOCTYPE e SYSTEM \"file:///etc/passwd\">" + Envelope(kCall),
     {},
     Http(k500, ServerFault(kDoctype))},
    {"DoctypeWithoutEntities", "<!DOCTYPE SOAP-ENV:Envelope>" + Envelope(kCall), {}, Http(k500, ServerFault(kDoctype))},
    {"Nested100000", Nested(100000), {}, Http(k500, ServerFault(kTooDeep))},
    {"HeaderEntries5000", ManyHeaderEntries(5000, ""), {}, kHello},
    {"HeaderEntries5000LastMandatory",
     ManyHeaderEntries(5000, "<h:Last xmlns:h=\"urn:h\" SOAP-ENV:mustUnderstand=\"1\"/>"),
     {},
     Http(k500, MustUnderstandFault("Last"))},
    {"HeaderEntries5000ByReference",
     Envelope("<SOAP-ENV:Header>" + Repeat("<Ref href=\"#r\"/>", 5000) + "</SOAP-ENV:Header>" + kCall +
              "<Real id=\"r\"/>"),
     {},
     kHello},
    {"SoapActionWithMarkup",
     kSayHello,
     {{"HTTP_SOAPACTION", "urn:<a>&\"b\"'c"}},
     Http(k500, FixedFault("Aucune interface recensée pour l'action soap 'urn:&lt;a&gt;&amp;\"b\"'c'"))},
    {"PathWithMarkup",
     kSayHello,
     {{"HTTP_SOAPACTION", ""}, {"PATH_INFO", "/soap/<a>&\"b\"'c"}},
     Http(k500, FixedFault("Aucune interface recensée pour l'URL '/soap/&lt;a&gt;&amp;\"b\"'c'"))},
    {"SoapActionWithControlCharacters",
     kSayHello,
     {{"HTTP_SOAPACTION", "urn:\x01\x1B]]>"}},
     Http(k500, FixedFault("Aucune interface recensée pour l'action soap 'urn:??]]&gt;'"))},
    // A line break keeps its CR through a client's XML parser.
    {"SoapActionWithLineBreak",
     kSayHello,
     {{"HTTP_SOAPACTION", "urn:a\r\nb"}},
     Http(k500, FixedFault("Aucune interface recensée pour l'action soap 'urn:a&#13;\nb'"))},
    {"DeclaredLengthFarLarger",
     kSayHello,
     {{"CONTENT_LENGTH", "1048576"}},
     Http(k500, FixedFault("Erreur de lecture du flux"))},
    // Budgets: each at its bound is read, one more is refused. The element
    // and attribute budgets follow the body limit: one of each for every 16
    // bytes of it.
    {"ElementsAtTheBudget",
     Envelope(Body("<NS1:SayHello xmlns:NS1=\"urn:HelloIntf-IHello\">" + Repeat("<e/>", 65533) + "</NS1:SayHello>")),
     {},
     kHello},
    {"ElementsOverTheBudget",
     Envelope(Body("<NS1:SayHello xmlns:NS1=\"urn:HelloIntf-IHello\">" + Repeat("<e/>", 65534) + "</NS1:SayHello>")),
     {},
     Http(k500, ServerFault("Requête SOAP incorrecte : plus de 65536 éléments"))},
    {"AttributesOnOneElementAtTheBudget",
     Envelope(Body("<NS1:SayHello xmlns:NS1=\"urn:HelloIntf-IHello\"><e" + Attributes(100) + "/></NS1:SayHello>")),
     {},
     kHello},
    {"AttributesOnOneElementOverTheBudget",
     Envelope(Body("<NS1:SayHello xmlns:NS1=\"urn:HelloIntf-IHello\"><e" + Attributes(101) + "/></NS1:SayHello>")),
     {},
     Http(k500, ServerFault("Requête SOAP incorrecte : plus de 100 attributs sur un même élément"))},
    {"AttributesOverTheBudget",
     Envelope(Body("<NS1:SayHello xmlns:NS1=\"urn:HelloIntf-IHello\">" + Repeat("<e" + Attributes(100) + "/>", 656) +
                   "</NS1:SayHello>")),
     {},
     Http(k500, ServerFault("Requête SOAP incorrecte : plus de 65536 attributs"))},
    {"NamespaceDeclarationsOverTheBudget",
     Envelope(Body("<NS1:SayHello xmlns:NS1=\"urn:HelloIntf-IHello\">" +
                   Repeat("<e xmlns:p=\"urn:p\" xmlns:q=\"urn:q\"/>", 5000) + "</NS1:SayHello>")),
     {},
     Http(k500, ServerFault("Requête SOAP incorrecte : plus de 10000 déclarations d'espace de noms"))},
    {"OneTagOverTheMarkupBound",
     Envelope(Body("<NS1:SayHello xmlns:NS1=\"urn:HelloIntf-IHello\"><e a=\"" + std::string(100000, 'x') +
                   "\"/></NS1:SayHello>")),
     {},
     Http(k500, ServerFault("Requête SOAP incorrecte : une balise de plus de 65536 octets"))},
    {"LongTextIsNoMarkup",
     Envelope(Body("<NS1:SayHello xmlns:NS1=\"urn:HelloIntf-IHello\"><e>" + std::string(500000, 'x') +
                   "</e></NS1:SayHello>")),
     {},
     kHello},
};

class Hostile : public ::testing::TestWithParam<HostileCase> {};

// Despite the name, some rows expect the normal greeting: they are unusual but acceptable input,
// and show that the limits do not refuse too much.
TEST_P(Hostile, GetsAFaultAndNothingElse) {
    const HostileCase& c = GetParam();
    CgiResult r = Post(c.Body, c.Extra);
    ExpectCleanExit(r);
    EXPECT_TRUE(ValidUtf8(r.Stdout));
    // With a known reply, one comparison settles everything. The rest of the test is for parse
    // errors, whose reason is worded by the parser and so cannot be written in the table.
    if (!c.ParseError) {
        EXPECT_EQ(r.Stdout, c.Reply);
        return;
    }
    // A parse-error fault: fixed bytes around "<reason>\r\nLigne: <n>\r\n<source>".
    const std::string head = Http(k500, "");
    // Must stop right after the opening faultstring tag, because what follows is cut out as text.
    // ServerFault() cannot be used here: it needs the complete message.
    const std::string open = kEnvelopeOpen +
                             "<SOAP-ENV:Body><SOAP-ENV:Fault><faultactor/><faultcode>SOAP-ENV:Server</faultcode>"
                             "<faultstring>";
    const std::string close = "</faultstring></SOAP-ENV:Fault>" + kClose;
    const testsupport::CgiOutput output = testsupport::SplitCgiOutput(r.Stdout);
    ASSERT_FALSE(output.Head.empty()) << r.Stdout;
    const std::string& body = output.Body;
    // Wrapping the received body again checks the status line and headers exactly, even though
    // part of the body is not known beforehand.
    EXPECT_EQ(r.Stdout, Http(k500, body));
    ASSERT_EQ(body.compare(0, open.size(), open), 0) << body;
    // Has to come before the next two steps. The sizes are unsigned, so for a body shorter than
    // `close` the subtraction would wrap round, and a body shorter than both parts together would
    // let them overlap.
    ASSERT_GE(body.size(), open.size() + close.size());
    ASSERT_EQ(body.compare(body.size() - close.size(), close.size(), close), 0) << body;
    const std::string text = body.substr(open.size(), body.size() - open.size() - close.size());
    // The reason and the source line are the parts that may carry characters from the request, so
    // this checks that none of them can end the faultstring or open an element.
    EXPECT_TRUE(EscapedText(text)) << text;
    // A line break in character data is written as the reference for CR followed by a raw LF, the
    // same form that SoapActionWithLineBreak expects.
    const std::string line = "&#13;\nLigne: " + std::to_string(c.ParseError->Line) + "&#13;\n";
    const std::size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_GT(at, 0u) << "the parser's reason comes first";
    // Compares everything up to the end, so nothing may follow the quoted line. For EmptyBody the
    // rest is an empty string.
    EXPECT_EQ(text.substr(at + line.size()), Escape(c.ParseError->Source));
}

// The generator names each test after its row, giving for example
// Cases/Hostile.GetsAFaultAndNothingElse/NotXml instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Cases, Hostile, ::testing::ValuesIn(kHostileCases),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

// An external entity that names a local file: the file is never opened (a
// FIFO without a writer would block an open for ever) and its content never
// appears.
class ExternalEntity : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array and not a pointer to a literal, because mkdtemp replaces the six X
        // characters in place.
        char dir[] = "/tmp/hello_xxe_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        // Nobody ever opens the other end, so a program that tried to read this entity would hang
        // and be reported through TimedOut.
        ASSERT_EQ(mkfifo((m_dir + "/fifo").c_str(), 0600), 0);
        std::FILE* f = std::fopen((m_dir + "/secret").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("TOP-SECRET-MARKER", f);
        std::fclose(f);
    }
    // The two files go first, since rmdir removes only an empty directory.
    void TearDown() override {
        unlink((m_dir + "/fifo").c_str());
        unlink((m_dir + "/secret").c_str());
        rmdir(m_dir.c_str());
    }
    std::string Request(const std::string& file) const {
        return "<?xml version=\"1.0\"?><!DOCTYPE e [<!ENTITY xxe SYSTEM \"file://" + m_dir + "/" + file + "\">]>" +
               Envelope(Body("<SayHello>&xxe;</SayHello>"));
    }
    std::string m_dir;
};

TEST_F(ExternalEntity, IsNeitherOpenedNorEchoed) {
    for (const char* file : {"fifo", "secret"}) {
        SCOPED_TRACE(file);
        // Ten seconds instead of the default twenty: a blocked open then fails the test sooner.
        CgiResult r = Post(Request(file), {}, 10.0);
        ExpectCleanExit(r);
        EXPECT_EQ(r.Stdout, Http(k500, ServerFault(kDoctype)));
        // Already implied when the reply matches exactly. When it does not, this tells a leaked
        // file from a mere change of wording.
        EXPECT_EQ(r.Stdout.find("TOP-SECRET-MARKER"), std::string::npos);
    }
}

// --- Envelopes a client may send ------------------------------------------

struct EdgeCase {
    const char* Name;
    std::string Body;
    std::string Reply;
};

// Well formed and complete apart from the envelope namespace, which is that of SOAP 1.2, so
// nothing else can explain the refusal.
const std::string kSoap12 =
    "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body><SayHello/></e:Body></e:Envelope>";

const EdgeCase kEdgeCases[] = {
    // Method element: letter case, namespace, children, siblings.
    {"SmallLetters", Envelope(Body("<sayhello/>")), kHello},
    {"Capitals", Envelope(Body("<m:SAYHELLO xmlns:m=\"urn:HelloIntf-IHello\"/>")), kHello},
    {"NoNamespace", Envelope(Body("<SayHello/>")), kHello},
    {"OtherNamespace", Envelope(Body("<m:SayHello xmlns:m=\"urn:elsewhere\"/>")), kHello},
    {"UnexpectedChildren", Envelope(Body("<SayHello><name>x</name><n/></SayHello>")), kHello},
    {"SeveralBodyChildren", Envelope(Body("<SayHello/><Other/><SayHello/>")), kHello},
    {"NilOnMethod",
     Envelope(Body("<SayHello xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:nil=\"true\"/>")), kHello},
    {"WhitespaceBetweenElements",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" +
         Envelope("\r\n  <SOAP-ENV:Body>\r\n    <SayHello/>\r\n  </SOAP-ENV:Body>\r\n"),
     kHello},
    {"PerlStyle",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
     "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
     "soap:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
     "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
     "<namesp1:SayHello xmlns:namesp1=\"urn:HelloIntf-IHello\"/></soap:Body></soap:Envelope>",
     kHello},
    {"DefaultNamespaces",
     "<Envelope xmlns=\"" + kEnvNs + "\"><Body><SayHello xmlns=\"urn:HelloIntf-IHello\"/></Body></Envelope>", kHello},
    {"Latin1Declared",
     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + Envelope(Body("<SayHello><x>\xE9</x></SayHello>")), kHello},

    // The Envelope.
    {"Soap12Namespace", kSoap12, Http(k500, ServerFault(kBad))},
    {"EnvelopeInSmallLetters",
     "<soap:envelope xmlns:soap=\"" + kEnvNs + "\"><soap:Body><SayHello/></soap:Body></soap:envelope>",
     Http(k500, ServerFault(kBad))},
    {"NotAnEnvelope", "<SayHello/>", Http(k500, ServerFault(kBad))},
    {"EmptyEnvelope", Envelope(""), Http(k500, ServerFault(kBad))},
    {"TwoBodies", Envelope(kCall + kCall),
     Http(k500, ServerFault("Plusieurs éléments de corps ne sont pas pris en charge"))},

    // Requests that name no method.
    {"NoBody", Envelope("<SOAP-ENV:Header/>"), Http(k500, ServerFault(kBad))},
    {"EmptyBody", Envelope(Body("")), Http(k500, ServerFault(kBad))},
    {"BodyWithCommentOnly", Envelope(Body("<!-- nothing -->")), Http(k500, ServerFault(kBad))},

    // Headers.
    {"HeaderAfterBody", Envelope(kCall + "<SOAP-ENV:Header><h:A xmlns:h=\"urn:h\"/></SOAP-ENV:Header>"), kHello},
    {"TwoHeaders", Envelope("<SOAP-ENV:Header/>" + kCall + "<SOAP-ENV:Header><A/></SOAP-ENV:Header>"), kHello},
    {"MustUnderstandZero",
     Envelope("<SOAP-ENV:Header><h:Auth xmlns:h=\"urn:h\" SOAP-ENV:mustUnderstand=\"0\"/></SOAP-ENV:Header>" + kCall),
     kHello},
    {"MustUnderstandOne", Envelope(kMandatory + kCall), Http(k500, MustUnderstandFault("Auth"))},
    {"MustUnderstandTrue",
     Envelope("<SOAP-ENV:Header><Auth SOAP-ENV:mustUnderstand=\"true\"/></SOAP-ENV:Header>" + kCall),
     Http(k500, MustUnderstandFault("Auth"))},
    {"MustUnderstandTRUE",
     Envelope("<SOAP-ENV:Header><Auth SOAP-ENV:mustUnderstand=\"TRUE\"/></SOAP-ENV:Header>" + kCall),
     Http(k500, MustUnderstandFault("Auth"))},
    {"MustUnderstandWithoutNamespace",
     Envelope("<SOAP-ENV:Header><Auth mustUnderstand=\"1\"/></SOAP-ENV:Header>" + kCall), kHello},
    {"MandatoryHeaderAfterBody", Envelope(kCall + kMandatory), Http(k500, MustUnderstandFault("Auth"))},
    // An entry addressed to another actor is not this service's to process.
    {"MandatoryHeaderForAnotherActor",
     Envelope("<SOAP-ENV:Header><h:Auth xmlns:h=\"urn:h\" SOAP-ENV:mustUnderstand=\"1\" "
              "SOAP-ENV:actor=\"http://example.org/gateway\"/></SOAP-ENV:Header>" +
              kCall),
     kHello},
    {"MandatoryHeaderForTheNextActor",
     Envelope("<SOAP-ENV:Header><h:Auth xmlns:h=\"urn:h\" SOAP-ENV:mustUnderstand=\"1\" "
              "SOAP-ENV:actor=\"http://schemas.xmlsoap.org/soap/actor/next\"/></SOAP-ENV:Header>" +
              kCall),
     Http(k500, MustUnderstandFault("Auth"))},

    // encodingStyle.
    {"EncodingStyleOnBodyNotTested",
     Envelope("<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"urn:mine\"><SayHello/></SOAP-ENV:Body>"), kHello},
    {"EncodingStyleOnEnvelope", Envelope(kCall, " SOAP-ENV:encodingStyle=\"urn:mine\""),
     Http(k500, ServerFault("EncodingStyle urn:mine SOAP non pris en charge"))},
    {"EncodingStyleOnEnvelopeWithoutBody", Envelope("<SOAP-ENV:Header/>", " SOAP-ENV:encodingStyle=\"urn:mine\""),
     Http(k500, ServerFault(kBad))},
    {"EncodingStyleTwoUris",
     Envelope(kCall, " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/ urn:more\""),
     Http(k500,
          ServerFault("EncodingStyle http://schemas.xmlsoap.org/soap/encoding/ urn:more SOAP non pris en charge"))},
    {"EncodingStyleWithMarkup", Envelope(kCall, " SOAP-ENV:encodingStyle=\"urn:&lt;&amp;&quot;\""),
     Http(k500, ServerFault("EncodingStyle urn:&lt;&amp;\" SOAP non pris en charge"))},

    // The first fault in document order wins.
    {"HeaderFaultBeforeSecondBody", Envelope(kMandatory + kCall + kCall), Http(k500, MustUnderstandFault("Auth"))},
    {"SecondBodyBeforeHeaderFault", Envelope(kCall + kCall + kMandatory),
     Http(k500, ServerFault("Plusieurs éléments de corps ne sont pas pris en charge"))},

    // Names sent back keep their characters, as UTF-8.
    {"UnknownMethod", Envelope(Body("<SayHi/>")),
     Http(k500, ServerFault("Aucune méthode nommée 'SayHi' n'est supportée par l'interface 'IHello'"))},
    {"AccentedMethodName", Envelope(Body("<SayHellé/>")),
     Http(k500, ServerFault("Aucune méthode nommée 'SayHellé' n'est supportée par l'interface 'IHello'"))},
    {"MethodNameOutsideCodePage", Envelope(Body("<Say\xE4\xB8\xAD/>")),
     Http(k500, ServerFault("Aucune méthode nommée 'Say\xE4\xB8\xAD' n'est supportée par l'interface 'IHello'"))},
    {"HeaderNameOutsideCodePage",
     Envelope("<SOAP-ENV:Header><Auth\xCE\xA9 SOAP-ENV:mustUnderstand=\"1\"/></SOAP-ENV:Header>" + kCall),
     Http(k500, MustUnderstandFault("Auth\xCE\xA9"))},
    {"EncodingStyleOutsideCodePage", Envelope(kCall, " SOAP-ENV:encodingStyle=\"urn:\xCE\xA9\""),
     Http(k500, ServerFault("EncodingStyle urn:\xCE\xA9 SOAP non pris en charge"))},
};

class Edge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(Edge, IsAnsweredExactly) {
    const EdgeCase& c = GetParam();
    // Every row goes out with the default action and its true length, so the body is the only
    // thing that differs between cases.
    CgiResult r = Post(c.Body);
    ExpectCleanExit(r);
    EXPECT_EQ(r.Stdout, c.Reply);
}

INSTANTIATE_TEST_SUITE_P(Cases, Edge, ::testing::ValuesIn(kEdgeCases),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

// --- The publishing service: string parameters and array results ----------

const std::string kPublishNs = "http://hello-soap.example/soap/types";

// Does not use Post(), which is tied to the IHello path and action. No SOAPAction is sent, so the
// path alone selects the interface. The body is built first because its size has to be declared.
CgiResult PostPublish(const std::string& inner) {
    std::string body = Envelope(Body(inner));
    return testsupport::RunCgi(
        testsupport::CgiEnv("POST", "/soap/IWSDLPublish",
                            {{"CONTENT_TYPE", "text/xml"}, {"CONTENT_LENGTH", std::to_string(body.size())}}),
        body);
}

TEST(PublishingService, ArrayResultCarriesTypeCountAndItems) {
    CgiResult r = PostPublish("<m:GetPortTypeList xmlns:m=\"" + kPublishNs + "\"/>");
    ExpectCleanExit(r);
    // The count in arrayType and the order of the items are both fixed here, so publishing another
    // port type means changing "[3]" as well as the list.
    EXPECT_EQ(r.Stdout,
              Http("200 OK", Response(kPublishNs, "GetPortTypeList",
                                      "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[3]\">"
                                      "<item>InquireSoap</item><item>IWSDLPublish</item><item>IHello</item>"
                                      "</return>")));
}

TEST(PublishingService, StringParameterIsReadByNameInAnyCase) {
    // A type system nobody registered answers an empty text; a known one a
    // schema: so the answer shows whether the parameter arrived.
    CgiResult unknown = PostPublish("<GetXSDForTypeSystem><TypeSystem>urn:none</TypeSystem></GetXSDForTypeSystem>");
    ExpectCleanExit(unknown);
    // An empty string is expected as a self-closed element that still carries its type, not as an
    // opening and a closing tag.
    EXPECT_EQ(unknown.Stdout,
              Http("200 OK", Response(kPublishNs, "GetXSDForTypeSystem", "<return xsi:type=\"xsd:string\"/>")));

    // The second spelling differs only in letter case; both must reach the same parameter.
    for (const char* name : {"TypeSystem", "typesystem"}) {
        SCOPED_TRACE(name);
        CgiResult known = PostPublish("<GetXSDForTypeSystem><" + std::string(name) + ">" + kPublishNs + "</" + name +
                                      "></GetXSDForTypeSystem>");
        ExpectCleanExit(known);
        // Response() also closes its elements, but the schema in between is not known here. The
        // "@" marks where the text begins, and cutting there leaves just the fixed opening part.
        // This needs an envelope with no earlier "@".
        const std::string marked = Response(kPublishNs, "GetXSDForTypeSystem", "<return xsi:type=\"xsd:string\">@");
        const std::string start = marked.substr(0, marked.find('@'));
        const testsupport::CgiOutput output = testsupport::SplitCgiOutput(known.Stdout);
        ASSERT_FALSE(output.Head.empty()) << known.Stdout;
        const std::string& body = output.Body;
        // The expected head is made from the body that was received and cut to the length of the
        // actual one, so the headers are checked without knowing the schema.
        EXPECT_EQ(output.Head, Http("200 OK", body).substr(0, output.Head.size()));
        EXPECT_EQ(body.compare(0, start.size(), start), 0) << body;
        // The schema travels as escaped text inside "return".
        EXPECT_NE(body.find("&lt;xs:schema"), std::string::npos) << body;
    }
}

}  // namespace

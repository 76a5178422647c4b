/*
 * Checks how a tree is turned into text: escaping, indentation, reading back, and the refusal of
 * names XML does not allow. The escaping cases go through a whole document and through the shared
 * escaper directly, and a second test slides characters along a longer run. The later tests build
 * or parse a tree, write it, and compare with a literal or with a dump of the tree read back.
 * Names are checked on writing, so a bad one can sit in a tree until then.
 */
#include "xml/XMLWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "TreeDump.h"
#include "xml/XMLDoc.h"

namespace {

using namespace xmltest;

struct EscapeCase {
    const char* name;
    std::string value;
    std::string asText;
    std::string asAttribute;
};

// Keeps test names and failure reports readable.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class Escape : public testing::TestWithParam<EscapeCase> {};

TEST_P(Escape, TextAndAttribute) {
    Document document;
    Node& root = document.CreateDocumentElement("", "a");
    root.SetAttribute("", "v", GetParam().value);
    root.AppendText(GetParam().value);
    EXPECT_EQ(document.Write(),
              "<?xml version=\"1.0\"?>\n<a v=\"" + GetParam().asAttribute + "\">" + GetParam().asText + "</a>");
    // The escaper the tree's writer uses is the one every other writer calls.
    std::string text = "[", attribute = "[";
    xml::AppendEscaped(text, GetParam().value, xml::EscapeFor::Text);
    xml::AppendEscaped(attribute, GetParam().value, xml::EscapeFor::AttributeValue);
    // The opening bracket must survive, which shows that the escaper appends to its output rather
    // than replacing it.
    EXPECT_EQ(text, "[" + GetParam().asText);
    EXPECT_EQ(attribute, "[" + GetParam().asAttribute);
}

// Double quotes, tabs and line feeds are escaped in attributes but not in text, since a parser
// turns a literal tab or line feed in an attribute into a space; a carriage return is escaped in
// both. The control string gets its NUL appended separately, because a plain C string would end
// there. Malformed UTF-8 gives one question mark per byte, so ED A0 80 gives three, while the
// well-formed but forbidden U+FFFE gives one for its three bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Escape,
    testing::Values(
        EscapeCase{"Markup", "a<b>&c\"d'e", "a&lt;b&gt;&amp;c\"d'e", "a&lt;b&gt;&amp;c&quot;d'e"},
        EscapeCase{"LineBreaksAndTabs", "1\t2\n3\r4\r\n", "1\t2\n3&#13;4&#13;\n", "1&#9;2&#10;3&#13;4&#13;&#10;"},
        EscapeCase{"NonAsciiKept", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                   "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        EscapeCase{"ForbiddenControls", std::string("a\x01z\x08\x1F\x7F", 6) + std::string(1, '\0'), "a?z??\x7F?",
                   "a?z??\x7F?"},
        EscapeCase{"InvalidUtf8Bytes", "x\xFFy\xC3", "x?y?", "x?y?"},
        EscapeCase{"OverlongAndSurrogate", "\xC0\xAF|\xED\xA0\x80", "??|???", "??|???"},
        EscapeCase{"NonCharacters", "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", "??\xEF\xBF\xBD", "??\xEF\xBF\xBD"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Runs of plain bytes are copied in blocks: each ASCII byte and a
// two-byte character, at each place in and around a block, are escaped as
// they are alone.
TEST(Escape, EveryByteAtEveryPlaceOfALongRun) {
    std::vector<std::string> characters;
    // The count-and-character constructor keeps the NUL at b = 0, which a C string would lose.
    for (int b = 0; b < 0x80; ++b) characters.emplace_back(1, static_cast<char>(b));
    characters.emplace_back("\xC3\xA9");
    for (xml::EscapeFor where : {xml::EscapeFor::Text, xml::EscapeFor::AttributeValue}) {
        for (const std::string& character : characters) {
            std::string alone;
            xml::AppendEscaped(alone, character, where);
            // The padding adds up to 20 bytes whatever the place: at 3 there are 3 before and 17
            // after. So the character falls at each offset from 0 to 20, and its neighbours must
            // come out unchanged.
            for (std::size_t at = 0; at <= 20; ++at) {
                const std::string before(at, 'a'), after(20 - at, 'z');
                std::string escaped;
                xml::AppendEscaped(escaped, before + character + after, where);
                EXPECT_EQ(escaped, before + alone + after)
                    << "byte " << static_cast<int>(static_cast<unsigned char>(character[0])) << " at " << at;
            }
        }
    }
}

TEST(Write, IndentedWsdlLikeDocument) {
    Document document("ns");
    Node& definitions = document.CreateDocumentElement("", "definitions");
    // The root was created in no namespace and gets its default afterwards; its children in kWsdl
    // then need no prefix.
    definitions.DeclareNamespace("", kWsdl);
    definitions.DeclareNamespace("xs", kXsd);
    definitions.SetAttribute("", "name", "IHelloservice");
    definitions.SetAttribute("", "targetNamespace", "http://tempuri.org/");
    definitions.DeclareNamespace("tns", "http://tempuri.org/");
    definitions.DeclareNamespace("soap", kWsdlSoap);
    Node& types = definitions.AppendElement(kWsdl, "types");
    Node& schema = types.AppendElement(kXsd, "schema", "xs");
    schema.SetAttribute("", "targetNamespace", "urn:types");
    schema.DeclareNamespace("", "urn:types");
    // Called for its effect, with the result dropped. The default set on schema is not in scope on
    // the root, so the lookup declares xmlns:ns1 there, after the attributes and declarations
    // already made.
    definitions.PrefixFor("urn:types");
    definitions.AppendElement(kWsdl, "message").SetAttribute("", "name", "SayHello0Request");
    Node& response = definitions.AppendElement(kWsdl, "message");
    response.SetAttribute("", "name", "SayHello0Response");
    Node& part = response.AppendElement(kWsdl, "part");
    part.SetAttribute("", "name", "return");
    part.SetAttribute("", "type", "xs:string");
    Node& service = definitions.AppendElement(kWsdl, "service");
    service.AppendElement(kWsdl, "documentation").AppendText("Says <hello>");
    // Text directly inside mixed turns indentation off for its whole content, b and c included,
    // because added whitespace would become part of the text. Its sibling port is indented again.
    Node& mixed = service.AppendElement(kWsdl, "mixed");
    mixed.AppendText("a");
    mixed.AppendElement(kWsdl, "b").AppendElement(kWsdl, "c");
    mixed.AppendText("d");
    Node& port = service.AppendElement(kWsdl, "port");
    port.AppendElement(kWsdlSoap, "address", "soap").SetAttribute("", "location", "http://h/x.cgi/soap/IHello");

    EXPECT_EQ(document.Write({true, "utf-8"}),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
              "name=\"IHelloservice\" targetNamespace=\"http://tempuri.org/\" xmlns:tns=\"http://tempuri.org/\" "
              "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" xmlns:ns1=\"urn:types\">\n"
              "  <types>\n"
              "    <xs:schema targetNamespace=\"urn:types\" xmlns=\"urn:types\"/>\n"
              "  </types>\n"
              "  <message name=\"SayHello0Request\"/>\n"
              "  <message name=\"SayHello0Response\">\n"
              "    <part name=\"return\" type=\"xs:string\"/>\n"
              "  </message>\n"
              "  <service>\n"
              "    <documentation>Says &lt;hello&gt;</documentation>\n"
              "    <mixed>a<b><c/></b>d</mixed>\n"
              "    <port>\n"
              "      <soap:address location=\"http://h/x.cgi/soap/IHello\"/>\n"
              "    </port>\n"
              "  </service>\n"
              "</definitions>\n");
}

// What the writer produces parses back into the same tree, in both forms,
// and writing that again gives the same bytes.
TEST(Write, RoundTrip) {
    const std::string inputs[] = {
        "<s:E xmlns:s='urn:s' xmlns='urn:d'><s:H><h s:mustUnderstand='1' plain='a&amp;b&quot;c&#9;d'/></s:H>"
        "<B><!-- note --><?pi x?><m xmlns=''>t&lt;1&gt; &#13;\n end<![CDATA[]]>"
        "</m></B></s:E>",
        "<?xml version='1.0' encoding='ISO-8859-1'?><a v='\xE9'>\xE9\xFF</a>",
        Utf16(u"<a xmlns:p='urn:p'><p:b p:x='\u20AC'>\U0001F600</p:b></a>", false),
    };
    for (const std::string& input : inputs) {
        auto original = Document::Parse(input);
        for (bool indent : {false, true}) {
            std::string written = original->Write({indent, ""});
            auto reparsed = Document::Parse(written);
            // Trees are compared and not the input text, since quoting and encoding may change on
            // writing. The indented form must give the same dump as the original, so the added
            // line breaks may not show up as content.
            EXPECT_EQ(Dump(*reparsed->DocumentElement()), Dump(*original->DocumentElement())) << written;
            EXPECT_EQ(reparsed->Write({indent, ""}), written);
        }
    }
}

}  // namespace

// A tree read from an 8-bit encoding can hold names that XML does not
// allow; built trees can too. The writer refuses them rather than write
// something no parser reads back.
TEST(Write, RefusesNamesThatAreNotXmlNames) {
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    for (std::string input : {latin1 + "<a\xAA/>", latin1 + "<a\xB5 x='1'/>", latin1 + "<r b\xBA='1'/>"}) {
        // Parsing stands outside the try block: these names must be accepted on reading and fail
        // at the write.
        std::unique_ptr<Document> document = Document::Parse(input);
        try {
            std::string written = document->Write();
            ADD_FAILURE() << "written: " << written;
        } catch (const xml::EDOMInvalidName& e) {
            // Searching backwards from position 0 can match at the start alone, so this is a
            // prefix test.
            EXPECT_EQ(e.Message().rfind("Nom XML incorrect : ", 0), 0u) << e.Message();
        }
    }
    // A digit or hyphen may follow the first character but not begin a name, so -b.c_1 passes
    // after an accented letter while 1a and -x fail. C2 AA is the UTF-8 form of the character that
    // the single byte AA gave above.
    struct Case {
        std::string element, attribute;
        bool valid;
    } cases[] = {
        {"ok", "x", true},         {"\xC3\xA9t\xC3\xA9", "\xC3\xA0-b.c_1", true},
        {"1a", "x", false},        {"a b", "x", false},
        {"a", "x y", false},       {"a", "", false},
        {"a\xC2\xAA", "x", false}, {"a", "-x", false},
        {"a<b", "x", false},
    };
    for (const Case& c : cases) {
        Document document;
        Node& root = document.CreateDocumentElement("", c.element);
        root.SetAttribute("", c.attribute, "v");
        bool written = true;
        try {
            (void)document.Write();
        } catch (const xml::EDOMInvalidName&) {
            written = false;
        }
        EXPECT_EQ(written, c.valid) << c.element << " / " << c.attribute;
    }
}

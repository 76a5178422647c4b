#include "xml/XMLDoc.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include "TreeDump.h"

namespace {

using namespace xmltest;

// Builds the reply envelope the way the converter does.
TEST(Write, EnvelopeWithGeneratedPrefix) {
    // The string is the stem of generated prefixes: nothing binds the response's namespace, so
    // that element gets NS1.
    Document document("NS");
    Node& envelope = document.CreateDocumentElement(kSoapEnv, "Envelope", "SOAP-ENV");
    envelope.DeclareNamespace("xsd", kXsd);
    envelope.DeclareNamespace("xsi", kXsi);
    envelope.DeclareNamespace("SOAP-ENC", kSoapEnc);
    Node& body = envelope.AppendElement(kSoapEnv, "Body", "SOAP-ENV");
    // The envelope already binds this namespace to SOAP-ENV, so the attribute takes that prefix
    // and Body needs no declaration of its own.
    body.SetAttribute(kSoapEnv, "encodingStyle", kSoapEnc);
    Node& response = body.AppendElement("urn:HelloIntf-IHello", "SayHelloResponse");
    Node& result = response.AppendElement("", "return");
    // A prefix inside an attribute's value is plain text to the writer, so the caller must ask for
    // it. PrefixFor finds xsd on the envelope, and the value becomes xsd:string.
    result.SetAttribute(kXsi, "type", result.PrefixFor(kXsd) + ":string");
    result.AppendText("Hello World!");
    EXPECT_EQ(response.Prefix(), "NS1");
    EXPECT_EQ(document.Write(),
              "<?xml version=\"1.0\"?>\n"
              "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
              "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
              "<NS1:SayHelloResponse xmlns:NS1=\"urn:HelloIntf-IHello\">"
              "<return xsi:type=\"xsd:string\">Hello World!</return>"
              "</NS1:SayHelloResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

// Each case builds under <root xmlns="urn:d" xmlns:p="urn:p"> and compares
// the written root.
struct BuildCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*build)(Node& root);
    std::string expected;
};

// Keeps test names and failure reports readable.
void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.name; }

class Build : public testing::TestWithParam<BuildCase> {};

// The re-parsed tree is compared with declarations first, because the parser lists them so while a
// built element keeps call order: in one case name="n" comes before xmlns:ns1.
TEST_P(Build, FollowsThePrefixRules) {
    Document document("ns");
    Node& root = document.CreateDocumentElement("", "root");
    // The root is created in no namespace and given a default only now. The final comparison needs
    // the node to report urn:d afterwards, as the re-parsed root does.
    root.DeclareNamespace("", "urn:d");
    root.DeclareNamespace("p", "urn:p");
    GetParam().build(root);
    std::string written = document.Write();
    // Drops the first line, the XML declaration, which the expected strings leave out.
    EXPECT_EQ(written.substr(written.find('\n') + 1), GetParam().expected);
    // Whatever was built is well-formed and means the same once re-parsed.
    EXPECT_EQ(DumpParsed(written), Dump(root, true));
}

// ExplicitPrefixRedeclaredWhenBoundElsewhere shows a knock-on effect: rebinding p to urn:x on <a>
// hides the root's p from <b>, which then needs a generated ns1 for urn:p. In
// NoNamespaceUnderDefaultUndeclares only the outer element carries xmlns=""; the inner one
// inherits it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Build,
    testing::Values(
        BuildCase{"DefaultNamespaceForElements", [](Node& r) { r.AppendElement("urn:d", "a"); },
                  "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\"><a/></root>"},
        BuildCase{"BoundPrefixReused", [](Node& r) { r.AppendElement("urn:p", "a").AppendElement("urn:p", "b", "p"); },
                  "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:a><p:b/></p:a></root>"},
        BuildCase{
            "ExplicitPrefixRedeclaredWhenBoundElsewhere",
            [](Node& r) { r.AppendElement("urn:x", "a", "p").AppendElement("urn:p", "b"); },
            "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:a xmlns:p=\"urn:x\"><ns1:b xmlns:ns1=\"urn:p\"/></p:a></root>"},
        BuildCase{"GeneratedPrefixesLowestFreeInScope",
                  [](Node& r) {
                      // ns1 is in scope at <b>, which therefore gets ns2. <c> is a sibling of <a>,
                      // outside the reach of its declaration, so ns1 is free again.
                      r.AppendElement("urn:1", "a").AppendElement("urn:2", "b");
                      r.AppendElement("urn:3", "c");
                  },
                  "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\"><ns1:a xmlns:ns1=\"urn:1\"><ns2:b xmlns:ns2=\"urn:2\"/>"
                  "</ns1:a><ns1:c xmlns:ns1=\"urn:3\"/></root>"},
        BuildCase{
            "GeneratedPrefixSkipsOneBoundByHand",
            [](Node& r) {
                // A generated prefix must avoid names bound by hand too: ns1 is taken, so the new
                // element gets ns2.
                r.DeclareNamespace("ns1", "urn:taken");
                r.AppendElement("urn:new", "a");
            },
            "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\" xmlns:ns1=\"urn:taken\"><ns2:a xmlns:ns2=\"urn:new\"/></root>"},
        BuildCase{"NoNamespaceUnderDefaultUndeclares",
                  [](Node& r) { r.AppendElement("", "plain").AppendElement("", "inner"); },
                  "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\"><plain xmlns=\"\"><inner/></plain></root>"},
        BuildCase{"AttributeNeverTakesTheDefaultNamespace",
                  [](Node& r) {
                      r.SetAttribute("", "name", "n");
                      // An unprefixed attribute is in no namespace, so the default binding of
                      // urn:d cannot serve here and ns1 is generated for the same URI.
                      r.SetAttribute("urn:d", "x", "1");
                      r.SetAttribute("urn:p", "y", "2");
                  },
                  "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\" name=\"n\" xmlns:ns1=\"urn:d\" ns1:x=\"1\" p:y=\"2\"/>"},
        BuildCase{"DeclarationBeforeAttributeOnTheSameElement",
                  [](Node& r) {
                      Node& a = r.AppendElement("urn:d", "attribute");
                      a.SetAttribute("", "ref", "soapenc:arrayType");
                      // Gives the attribute below a prefix to find, so none is generated. The
                      // declaration is written after ref, where the call put it.
                      a.DeclareNamespace("n1", "urn:d");
                      a.SetAttribute("urn:d", "arrayType", "xs:string[]");
                  },
                  "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\"><attribute ref=\"soapenc:arrayType\" xmlns:n1=\"urn:d\" "
                  "n1:arrayType=\"xs:string[]\"/></root>"},
        BuildCase{"SetAttributeReplacesInPlace",
                  [](Node& r) {
                      r.SetAttribute("", "a", "1");
                      r.SetAttribute("", "b", "2");
                      // The name is already there, so the value changes and the attribute keeps
                      // its place before b.
                      r.SetAttribute("", "a", "3");
                  },
                  "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\" a=\"3\" b=\"2\"/>"},
        BuildCase{"PrefixForDeclaresWhereAsked",
                  [](Node& r) {
                      Node& a = r.AppendElement("urn:d", "a");
                      // Finds p for urn:p and the empty default prefix for urn:d. Nothing binds
                      // urn:q, so it is declared on this element, and whichever of its two calls
                      // runs second finds that declaration.
                      a.AppendText(a.PrefixFor("urn:p") + "|" + a.PrefixFor("urn:d") + "|" + a.PrefixFor("urn:q") +
                                   "|" + a.PrefixFor("urn:q"));
                  },
                  "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\"><a xmlns:ns1=\"urn:q\">p||ns1|ns1</a></root>"},
        BuildCase{"TextPiecesMerge",
                  [](Node& r) {
                      r.AppendText("a");
                      r.AppendText("b");
                      // Ends the run of text, so c is a node of its own. The written text cannot
                      // tell whether a and b merged; the comparison with the re-parsed tree can.
                      r.AppendElement("urn:d", "e");
                      r.AppendText("c");
                  },
                  "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\">ab<e/>c</root>"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Build, LookupPrefixSeesShadowing) {
    Document document;
    Node& root = document.CreateDocumentElement("urn:1", "r", "p");
    Node& inner = root.AppendElement("urn:2", "i", "p");
    std::string prefix;
    EXPECT_TRUE(root.LookupPrefix("urn:1", prefix));
    EXPECT_EQ(prefix, "p");
    // The outer p still exists on the ancestor, but inner binds p to urn:2, so p would mean the
    // wrong namespace there and no prefix is left for urn:1.
    EXPECT_FALSE(inner.LookupPrefix("urn:1", prefix));
    EXPECT_TRUE(inner.LookupPrefix("urn:2", prefix));
    // The xml prefix is bound by the namespace standard itself, without any declaration.
    EXPECT_TRUE(inner.LookupPrefix("http://www.w3.org/XML/1998/namespace", prefix));
    EXPECT_EQ(prefix, "xml");
    EXPECT_EQ(document.NextGeneratedPrefix(inner), "NS1");
}

TEST(Build, CreateDocumentElementReplacesTheRoot) {
    Document document;
    document.CreateDocumentElement("", "old").AppendElement("", "child");
    document.CreateDocumentElement("urn:x", "new");
    EXPECT_EQ(document.Write(), "<?xml version=\"1.0\"?>\n<NS1:new xmlns:NS1=\"urn:x\"/>");
    // A document without a root still writes its XML declaration, here with the encoding given in
    // the options.
    EXPECT_EQ(Document().Write({false, "utf-8"}), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
}

// Attributes added one by one, on a built element and on a parsed one (whose
// room is what the parser gave it), keep every earlier one as their room
// grows, and each is found by its name while names not given are not.
TEST(Build, AttributesGrowAndAreFoundOnBuiltAndParsedElements) {
    Document built;
    Node& element = built.CreateDocumentElement("", "e");
    auto parsed = Document::Parse("<e a0='p' xmlns:x='urn:x' x:b='q'/>");
    for (Node* node : {&element, parsed->DocumentElement()}) {
        for (int i = 1; i <= 40; ++i) node->SetAttribute("", "n" + std::to_string(i), "v" + std::to_string(i));
        node->SetAttribute("urn:y", "n7", "in y");
        node->DeclareNamespace("z", "urn:z");
        node->SetAttribute("", "n3", "again");
        for (int i = 1; i <= 40; ++i) {
            const xml::Attribute* a = node->FindAttribute("", "n" + std::to_string(i));
            ASSERT_NE(a, nullptr) << i;
            EXPECT_EQ(a->Value, i == 3 ? "again" : "v" + std::to_string(i));
        }
        EXPECT_EQ(node->FindAttribute("urn:y", "n7")->Value, "in y");
        EXPECT_EQ(node->FindAttribute(xml::kXmlnsNamespace, "z")->Value, "urn:z");
        for (const char* absent : {"n41", "n0", "type", "nil", "href", "", "n"})
            EXPECT_EQ(node->FindAttribute("", absent), nullptr) << absent;
    }
    EXPECT_EQ(parsed->DocumentElement()->FindAttribute("urn:x", "b")->Value, "q");
    EXPECT_EQ(parsed->DocumentElement()->FindAttribute("", "a0")->Value, "p");
}

// A text node, built or parsed, is only its text: it answers no name, no
// attributes and no children, and building on it is refused rather than
// giving a tree no writer could put out.
TEST(Build, TextNodesHoldOnlyTheirText) {
    Document built;
    Node& root = built.CreateDocumentElement("", "e");
    Node& builtText = root.AppendText("one");
    auto parsed = Document::Parse("<e>two</e>");
    for (Node* text : {&builtText, parsed->DocumentElement()->FirstChild()}) {
        ASSERT_EQ(text->Kind(), NodeKind::Text);
        EXPECT_TRUE(text->LocalName().empty() && text->Prefix().empty() && text->QualifiedName().empty());
        EXPECT_TRUE(text->NamespaceURI().empty());
        EXPECT_TRUE(text->Attributes().empty());
        EXPECT_EQ(text->FindAttribute("", "type"), nullptr);
        EXPECT_TRUE(text->ChildNodes().empty());
        EXPECT_EQ(text->FirstChild(), nullptr);
        EXPECT_EQ(text->FirstChildElement(), nullptr);
        EXPECT_EQ(text->Text(), "");
        EXPECT_THROW(text->AppendElement("", "child"), std::logic_error);
        EXPECT_THROW(text->AppendText("more"), std::logic_error);
        EXPECT_THROW(text->SetAttribute("", "a", "v"), std::logic_error);
        EXPECT_THROW(text->DeclareNamespace("p", "urn:p"), std::logic_error);
    }
    EXPECT_EQ(builtText.Value(), "one");
    EXPECT_EQ(parsed->DocumentElement()->Text(), "two");
    EXPECT_EQ(built.Write(), "<?xml version=\"1.0\"?>\n<e>one</e>");
}

}  // namespace

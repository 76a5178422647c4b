#include "xml/XMLStreamWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TreeDump.h"
#include "xml/XMLDoc.h"

namespace {

using namespace xmltest;

// The calls a document is built with, made once on a tree and once on the
// stream writer: both must write the same bytes.
class Builder {
public:
    virtual ~Builder() = default;
    // The default for the prefix is given here and not on the overrides, so a call can leave it
    // out when made through a Builder reference, as the scripts do.
    virtual void Start(std::string_view ns, std::string_view local, std::string_view prefix = {}) = 0;
    virtual void Declare(std::string_view prefix, std::string_view ns) = 0;
    virtual void Attribute(std::string_view ns, std::string_view local, std::string_view value) = 0;
    virtual std::string PrefixFor(std::string_view ns) = 0;
    virtual void Text(std::string_view text) = 0;
    virtual void End() = 0;
    virtual std::string Written() = 0;
};

class TreeBuilder : public Builder {
public:
    void Start(std::string_view ns, std::string_view local, std::string_view prefix) override {
        // The first start creates the document element; later ones append to the innermost open
        // node. The calls that change the current element read the back of this stack, so they
        // need an element still open.
        m_open.push_back(m_open.empty() ? &m_document.CreateDocumentElement(ns, local, prefix)
                                        : &m_open.back()->AppendElement(ns, local, prefix));
    }
    void Declare(std::string_view prefix, std::string_view ns) override { m_open.back()->DeclareNamespace(prefix, ns); }
    void Attribute(std::string_view ns, std::string_view local, std::string_view value) override {
        m_open.back()->SetAttribute(ns, local, value);
    }
    std::string PrefixFor(std::string_view ns) override { return m_open.back()->PrefixFor(ns); }
    void Text(std::string_view text) override { m_open.back()->AppendText(text); }
    // Closing an element moves back to its parent and leaves the tree alone. Written does not look
    // at the stack, so unclosed elements come out complete.
    void End() override { m_open.pop_back(); }
    std::string Written() override { return m_document.Write(); }

private:
    // Both builders pass the same stem, so generated prefixes are NS1, NS2 on either side and can
    // be compared.
    xml::Document m_document{"NS"};
    std::vector<xml::Node*> m_open;
};

class StreamBuilder : public Builder {
public:
    void Start(std::string_view ns, std::string_view local, std::string_view prefix) override {
        m_writer.StartElement(ns, local, prefix);
    }
    void Declare(std::string_view prefix, std::string_view ns) override { m_writer.DeclareNamespace(prefix, ns); }
    void Attribute(std::string_view ns, std::string_view local, std::string_view value) override {
        m_writer.SetAttribute(ns, local, value);
    }
    std::string PrefixFor(std::string_view ns) override { return m_writer.PrefixFor(ns); }
    void Text(std::string_view text) override { m_writer.AppendText(text); }
    void End() override { m_writer.EndElement(); }
    std::string Written() override { return m_writer.Finish(); }

private:
    xml::StreamWriter m_writer{"NS"};
};

struct SameBytesCase {
    const char* name;
    std::function<void(Builder&)> build;
    std::string expected;  // after the declaration line
};

void PrintTo(const SameBytesCase& c, std::ostream* os) { *os << c.name; }

class StreamWriterLikeTree : public testing::TestWithParam<SameBytesCase> {};

// The literal is compared as well as the tree, because a mistake common to both writers would pass
// the first check.
TEST_P(StreamWriterLikeTree, WritesTheTreesBytes) {
    TreeBuilder tree;
    StreamBuilder stream;
    GetParam().build(tree);
    GetParam().build(stream);
    const std::string written = stream.Written();
    EXPECT_EQ(written, tree.Written());
    EXPECT_EQ(written, "<?xml version=\"1.0\"?>\n" + GetParam().expected);
}

// An envelope as the converter writes it: fixed prefixes on the root, a
// generated one for the call's namespace, a type prefix found in scope.
void Envelope(Builder& b, std::string_view callNamespace, std::string_view typeNamespace) {
    b.Start(kSoapEnv, "Envelope", "SOAP-ENV");
    b.Declare("xsd", kXsd);
    b.Declare("xsi", kXsi);
    b.Declare("SOAP-ENC", kSoapEnc);
    b.Start(kSoapEnv, "Body", "SOAP-ENV");
    b.Attribute(kSoapEnv, "encodingStyle", kSoapEnc);
    // No prefix is asked for, so one in scope is used if there is one: SOAP-ENC when the namespace
    // is kSoapEnc, a new NS1 for urn:HelloIntf-IHello.
    b.Start(callNamespace, "SayHelloResponse");
    b.Start("", "return");
    // The prefix is looked up before the attribute is written. For urn:types the lookup itself
    // declares NS1, which is why xmlns:NS1 stands ahead of xsi:type in the expected text; for kXsd
    // it finds xsd and adds nothing.
    b.Attribute(kXsi, "type", b.PrefixFor(typeNamespace) + ":string");
    // In text the carriage return becomes a character reference, while the quotes and the line
    // feed stay as they are. The four elements are left open for Written to close.
    b.Text("Hello <World> & \"all\"\r\n");
}

const std::string kEnvelopeStart =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
    "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamWriterLikeTree,
    testing::Values(
        SameBytesCase{"Envelope", [](Builder& b) { Envelope(b, "urn:HelloIntf-IHello", kXsd); },
                      kEnvelopeStart +
                          "<NS1:SayHelloResponse xmlns:NS1=\"urn:HelloIntf-IHello\">"
                          "<return xsi:type=\"xsd:string\">Hello &lt;World&gt; &amp; \"all\"&#13;\n</return>"
                          "</NS1:SayHelloResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>"},
        // The call's namespace is one the root binds; the type's is new and
        // takes the next free generated prefix on the innermost element.
        SameBytesCase{"PrefixesFoundAndGenerated", [](Builder& b) { Envelope(b, kSoapEnc, "urn:types"); },
                      kEnvelopeStart +
                          "<SOAP-ENC:SayHelloResponse>"
                          "<return xmlns:NS1=\"urn:types\" xsi:type=\"NS1:string\">Hello &lt;World&gt; &amp; "
                          "\"all\"&#13;\n</return></SOAP-ENC:SayHelloResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>"},
        SameBytesCase{"DefaultNamespaceAndUndeclaring",
                      [](Builder& b) {
                          b.Start("", "root");
                          b.Declare("", "urn:d");
                          b.Start("urn:d", "inDefault");
                          b.End();
                          b.Start("", "inNone", "ignored");
                          b.Start("urn:d", "again");
                          b.End();
                          b.End();
                          b.Start("urn:d", "prefixed", "p");
                          b.Attribute("urn:d", "a", "1");
                          b.End();
                      },
                      "<root xmlns=\"urn:d\"><inDefault/><inNone xmlns=\"\"><NS1:again xmlns:NS1=\"urn:d\"/>"
                      "</inNone><p:prefixed xmlns:p=\"urn:d\" p:a=\"1\"/></root>"},
        SameBytesCase{"ShadowedPrefixIsNotReused",
                      [](Builder& b) {
                          b.Start("urn:a", "root", "NS1");
                          b.Start("urn:b", "inner", "NS1");
                          b.Start("urn:a", "deep");
                          b.Attribute("urn:b", "x", "\t\"v\"");
                          b.End();
                          b.End();
                          b.Start("urn:a", "sibling");
                      },
                      "<NS1:root xmlns:NS1=\"urn:a\"><NS1:inner xmlns:NS1=\"urn:b\">"
                      "<NS2:deep xmlns:NS2=\"urn:a\" NS1:x=\"&#9;&quot;v&quot;\"/></NS1:inner><NS1:sibling/>"
                      "</NS1:root>"},
        // The same namespace asked for again and again, while declarations
        // come into scope and leave it: each answer is the one in scope.
        SameBytesCase{"PrefixAskedAgainFollowsTheScope",
                      [](Builder& b) {
                          b.Start("urn:a", "root", "p");
                          b.Start("", "x");
                          b.Attribute("urn:a", "v", "1");
                          b.End();
                          b.Start("", "y");
                          b.Declare("p", "urn:b");
                          b.Attribute("urn:a", "v", "2");
                          b.Attribute("urn:a", "w", "3");
                          b.End();
                          b.Start("", "z");
                          b.Declare("q", "urn:a");
                          b.Start("", "in");
                          b.Attribute("urn:a", "v", "4");
                          b.End();
                          b.End();
                          b.Start("", "last");
                          b.Attribute("urn:a", "v", "5");
                      },
                      "<p:root xmlns:p=\"urn:a\"><x p:v=\"1\"/>"
                      "<y xmlns:p=\"urn:b\" xmlns:NS1=\"urn:a\" NS1:v=\"2\" NS1:w=\"3\"/>"
                      "<z xmlns:q=\"urn:a\"><in q:v=\"4\"/></z><last p:v=\"5\"/></p:root>"},
        SameBytesCase{"EmptyTextStillOpensTheElement",
                      [](Builder& b) {
                          b.Start("", "a");
                          b.Text("");
                          b.End();
                      },
                      "<a></a>"},
        SameBytesCase{"XmlPrefixIsAlwaysBound",
                      [](Builder& b) {
                          b.Start("", "a");
                          b.Attribute("http://www.w3.org/XML/1998/namespace", "lang", "fr");
                          b.Attribute(xml::kXmlnsNamespace, "q", "urn:q");
                      },
                      "<a xml:lang=\"fr\" xmlns:q=\"urn:q\"/>"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(StreamWriter, RefusesNamesThatAreNotXmlNames) {
    for (std::string_view name : {"1a", "a b", "", "a<b"}) {
        xml::StreamWriter element;
        EXPECT_THROW(element.StartElement("", name), xml::EDOMInvalidName) << name;
        xml::StreamWriter attribute;
        attribute.StartElement("", "a");
        EXPECT_THROW(attribute.SetAttribute("", name, "v"), xml::EDOMInvalidName) << name;
    }
}

// The text taken is Finish's, open elements ended, small (in place) or large
// (grown on the heap); the writer is left empty.
TEST(StreamWriter, HandsItsTextOverAsFinishWritesIt) {
    for (const std::size_t items : {std::size_t{1}, std::size_t{5000}}) {
        xml::StreamWriter taken, finished;
        for (xml::StreamWriter* writer : {&taken, &finished}) {
            writer->StartElement("urn:a", "list", "a");
            for (std::size_t i = 0; i < items; ++i) writer->TextElement("item", "x&y");
        }
        const std::string expected = finished.Finish();
        const base::HeapBytes text = taken.TakeText();
        EXPECT_EQ(text.View(), expected) << items;
        EXPECT_EQ(taken.TakeText().Size(), 0u);
    }
}

// What a stream cannot take back: it refuses rather than write malformed XML.
TEST(StreamWriter, RefusesWhatItCanNoLongerWrite) {
    xml::StreamWriter writer;
    writer.StartElement("", "a");
    writer.SetAttribute("", "x", "1");
    EXPECT_THROW(writer.SetAttribute("", "x", "2"), std::logic_error);
    writer.DeclareNamespace("p", "urn:p");
    writer.DeclareNamespace("p", "urn:p");  // the same declaration again is no change
    EXPECT_THROW(writer.DeclareNamespace("p", "urn:other"), std::logic_error);
    // Text ends the start tag. From here an attribute or a new declaration has nowhere to go, so
    // looking up urn:new fails, while urn:p is already bound and can still be found.
    writer.AppendText("t");
    EXPECT_THROW(writer.SetAttribute("", "y", "1"), std::logic_error);
    EXPECT_THROW(writer.PrefixFor("urn:new"), std::logic_error);
    EXPECT_EQ(writer.PrefixFor("urn:p"), "p");
    writer.EndElement();
    EXPECT_THROW(writer.EndElement(), std::logic_error);
    EXPECT_EQ(writer.Finish(), "<?xml version=\"1.0\"?>\n<a x=\"1\" xmlns:p=\"urn:p\">t</a>");
}

}  // namespace

TEST(StreamWriterPrefixes, ACountedPrefixNeverMeansTwoNamespaces) {
    // With Counter a number stays tied to the namespace it was first given for, even after the
    // declaring element closes. So urn:b gets NS2 although NS1 is free, and both namespaces get
    // their old prefixes back later.
    xml::StreamWriter writer("NS", xml::StreamWriter::PrefixNumbering::Counter);
    writer.StartElement("urn:root", "root", "r");
    writer.StartElement("urn:a", "a");  // NS1
    writer.EndElement();
    writer.StartElement("urn:b", "b");  // NS1 is free here, but meant urn:a
    writer.StartElement("urn:a", "a");  // takes NS1 again: it meant urn:a
    writer.EndElement();
    writer.EndElement();
    writer.StartElement("urn:b", "b");  // takes NS2 again
    EXPECT_EQ(writer.Finish(),
              "<?xml version=\"1.0\"?>\n<r:root xmlns:r=\"urn:root\"><NS1:a xmlns:NS1=\"urn:a\"/>"
              "<NS2:b xmlns:NS2=\"urn:b\"><NS1:a xmlns:NS1=\"urn:a\"/></NS2:b><NS2:b xmlns:NS2=\"urn:b\"/></r:root>");
    // By default the lowest free number is taken: once a closes, NS1 is free and goes to urn:b, so
    // one prefix stands for two namespaces in turn.
    xml::StreamWriter lowest;
    lowest.StartElement("urn:root", "root", "r");
    lowest.StartElement("urn:a", "a");
    lowest.EndElement();
    lowest.StartElement("urn:b", "b");
    EXPECT_EQ(lowest.Finish(),
              "<?xml version=\"1.0\"?>\n<r:root xmlns:r=\"urn:root\"><NS1:a xmlns:NS1=\"urn:a\"/>"
              "<NS1:b xmlns:NS1=\"urn:b\"/></r:root>");
}

// Names resolved once per scope (an answer's type names) are resolved again
// only where the declarations in scope differ: a sibling that declares what
// the one before it declared is in the same scope, one that binds the same
// prefix to another namespace is not, and so is not told the first one's
// prefixes.
TEST(StreamWriterPrefixes, TheScopeVersionNamesTheDeclarationsInScope) {
    xml::StreamWriter writer;
    writer.StartElement("urn:root", "root", "r");
    const std::size_t root = writer.ScopeVersion();
    std::size_t first = 0;
    for (int sibling = 0; sibling < 3; ++sibling) {
        writer.StartElement("urn:a", "a", "p");
        writer.DeclareNamespace("q", "urn:q");
        if (sibling == 0) first = writer.ScopeVersion();
        EXPECT_EQ(writer.ScopeVersion(), first) << sibling;
        EXPECT_EQ(writer.PrefixFor("urn:a"), "p");
        writer.EndElement();
        EXPECT_EQ(writer.ScopeVersion(), root);
    }
    EXPECT_NE(first, root);
    writer.StartElement("urn:b", "b", "p");  // p now means urn:b
    writer.DeclareNamespace("q", "urn:q");
    EXPECT_NE(writer.ScopeVersion(), first);
    EXPECT_EQ(writer.PrefixFor("urn:a"), "NS1");
    writer.EndElement();
    writer.StartElement("urn:a", "a", "p");  // the first declaration alone
    EXPECT_NE(writer.ScopeVersion(), first);
    EXPECT_EQ(writer.PrefixFor("urn:q"), "NS1");
    EXPECT_EQ(writer.Finish(),
              "<?xml version=\"1.0\"?>\n<r:root xmlns:r=\"urn:root\">"
              "<p:a xmlns:p=\"urn:a\" xmlns:q=\"urn:q\"/><p:a xmlns:p=\"urn:a\" xmlns:q=\"urn:q\"/>"
              "<p:a xmlns:p=\"urn:a\" xmlns:q=\"urn:q\"/><p:b xmlns:p=\"urn:b\" xmlns:q=\"urn:q\" xmlns:NS1=\"urn:a\"/>"
              "<p:a xmlns:p=\"urn:a\" xmlns:NS1=\"urn:q\"/></r:root>");
}

// An attribute kept for many elements writes what SetAttribute writes in
// every scope it meets and for every value it is given: its prefix follows
// the declarations in scope, a namespace not in scope is declared, a value
// is escaped, and it is still refused twice on one element.
TEST(StreamWriterPrefixes, ARepeatedAttributeIsWrittenAsSetAttributeWritesIt) {
    xml::StreamWriter writer;
    xml::StreamWriter::RepeatedAttribute type("urn:t", "type");
    writer.StartElement({}, "root");
    writer.DeclareNamespace("t", "urn:t");
    for (const char* value : {"t:x", "t:x", "t:y", "a<b", "a<b", "t:x"}) {
        writer.StartElement({}, "item");
        writer.SetAttribute(type, value);
        writer.EndElement();
    }
    writer.StartElement("urn:other", "item", "t");  // t means another namespace here
    writer.SetAttribute(type, "t:x");
    EXPECT_THROW(writer.SetAttribute(type, "t:x"), std::logic_error);
    writer.EndElement();
    writer.StartElement({}, "item");
    writer.SetAttribute({}, "id", "1");
    writer.SetAttribute(type, "t:x");
    EXPECT_THROW(writer.SetAttribute(type, "t:x"), std::logic_error);
    EXPECT_EQ(writer.Finish(),
              "<?xml version=\"1.0\"?>\n<root xmlns:t=\"urn:t\"><item t:type=\"t:x\"/><item t:type=\"t:x\"/>"
              "<item t:type=\"t:y\"/><item t:type=\"a&lt;b\"/><item t:type=\"a&lt;b\"/><item t:type=\"t:x\"/>"
              "<t:item xmlns:t=\"urn:other\" xmlns:NS1=\"urn:t\" NS1:type=\"t:x\"/>"
              "<item id=\"1\" t:type=\"t:x\"/></root>");
}

// An element started alike many times writes what StartElement writes in
// every scope it meets: its namespace declared again beside each sibling,
// not declared where the scope holds it, declared under another prefix
// where its own means another namespace, and the prefix it declared known
// inside it and gone after it, in both numberings.
TEST(StreamWriterPrefixes, ARepeatedStartIsWrittenAsStartElementWritesIt) {
    for (const auto numbering :
         {xml::StreamWriter::PrefixNumbering::LowestFree, xml::StreamWriter::PrefixNumbering::Counter}) {
        xml::StreamWriter plain("NS", numbering), repeated("NS", numbering);
        xml::StreamWriter::RepeatedStart object("urn:o", "Object");
        auto write = [](xml::StreamWriter& writer, auto start) {
            writer.StartElement("urn:root", "root", "r");
            for (int sibling = 0; sibling < 3; ++sibling) {
                start(writer);
                writer.SetAttribute("urn:o", "id", std::to_string(sibling));
                writer.StartElement({}, "member");
                writer.AppendText(writer.QualifiedName("urn:o", "x"));
                writer.EndElement();
                writer.EndElement();
            }
            writer.StartElement("urn:other", "holder", "NS1");  // NS1 means another namespace here
            start(writer);
            start(writer);  // nested: the namespace is in scope
            writer.EndElement();
            writer.EndElement();
            writer.EndElement();
            writer.StartElement("urn:o", "holder", "o");  // in scope under a prefix of its own
            start(writer);
            writer.EndElement();
            writer.EndElement();
            start(writer);
            return writer.Finish();
        };
        const std::string expected =
            write(plain, [](xml::StreamWriter& writer) { writer.StartElement("urn:o", "Object"); });
        EXPECT_EQ(write(repeated, [&](xml::StreamWriter& writer) { writer.StartElement(object); }), expected);
        EXPECT_NE(expected.find("<NS1:Object xmlns:NS1=\"urn:o\" NS1:id=\"2\"><member>NS1:x</member></NS1:Object>"),
                  std::string::npos)
            << expected;
    }
}

// An element named by a checked name writes what StartElement writes for a
// name in no namespace: under a default namespace it undeclares it, and
// its end tag names it; the empty name is refused as StartElement refuses
// it.
TEST(StreamWriter, ACheckedNameStartsWhatANameInNoNamespaceStarts) {
    auto write = [](auto start) {
        xml::StreamWriter writer;
        writer.StartElement("urn:root", "root", "r");
        start(writer);
        writer.AppendText("t");
        writer.EndElement();
        writer.StartElement("urn:d", "d");
        writer.DeclareNamespace("", "urn:d");
        start(writer);
        start(writer);
        return writer.Finish();
    };
    const std::string expected = write([](xml::StreamWriter& writer) { writer.StartElement({}, "item"); });
    EXPECT_EQ(write([](xml::StreamWriter& writer) { writer.StartElement(xml::CheckedName("item")); }), expected);
    EXPECT_NE(expected.find("<item xmlns=\"\"><item/></item>"), std::string::npos) << expected;
    xml::StreamWriter writer;
    writer.StartElement({}, "root");
    EXPECT_THROW(writer.StartElement(xml::CheckedName()), xml::EDOMInvalidName);
}

#include "xml/XMLIndentedWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "xml/XMLDoc.h"

namespace {

using xml::CheckedName;
using xml::IndentedWriter;

constexpr std::string_view kA = "urn:a";
constexpr std::string_view kB = "urn:b";

// The bytes the tree's indented writer gives for the same document: the
// form the descriptions had when they were built as trees.
std::string TreeWritten(const std::function<void(xml::Document&, xml::Node&)>& build) {
    xml::Document document("ns");
    xml::Node& root = document.CreateDocumentElement("", "definitions");
    build(document, root);
    xml::WriteOptions options;
    options.Indent = true;
    options.Encoding = "utf-8";
    return document.Write(options);
}

TEST(IndentedWriter, WritesWhatTheTreeWritesIndented) {
    struct Case {
        const char* Name;
        std::function<void(IndentedWriter&)> Stream;
        std::function<void(xml::Document&, xml::Node&)> Tree;
    } cases[] = {
        {"an empty root", [](IndentedWriter&) {}, [](xml::Document&, xml::Node&) {}},
        {"root attributes only",
         [](IndentedWriter& w) {
             w.DeclareOnRoot("", kA);
             w.RootAttribute("name", {"x", "service"});
         },
         [](xml::Document&, xml::Node& root) {
             root.DeclareNamespace("", kA);
             root.SetAttribute("", "name", "xservice");
         }},
        {"nesting, empty elements and a prefixed child",
         [](IndentedWriter& w) {
             w.DeclareOnRoot("", kA);
             w.DeclareOnRoot("b", kB);
             w.StartElement("message");
             w.Attribute("name", "m");
             w.StartElement("part");
             w.Attribute("type", "b:t");
             w.EndElement();
             w.StartElement("b", "extra");
             w.EndElement();
             w.EndElement();
             w.StartElement("empty");
             w.EndElement();
         },
         [](xml::Document&, xml::Node& root) {
             root.DeclareNamespace("", kA);
             root.DeclareNamespace("b", kB);
             xml::Node& message = root.AppendElement(kA, "message");
             message.SetAttribute("", "name", "m");
             message.AppendElement(kA, "part").SetAttribute("", "type", "b:t");
             message.AppendElement(kB, "extra", "b");
             root.AppendElement(kA, "empty");
         }},
        {"root declarations that come after the children, generated prefixes skipping a declared one",
         [](IndentedWriter& w) {
             w.DeclareOnRoot("ns1", "urn:taken");
             w.StartElement("types");
             EXPECT_EQ(w.RootPrefixFor(kB), "ns2");
             EXPECT_EQ(w.RootPrefixFor("urn:c"), "ns3");
             EXPECT_EQ(w.RootPrefixFor(kB), "ns2");
             EXPECT_EQ(w.RootPrefixFor(""), "");
             w.EndElement();
         },
         [](xml::Document&, xml::Node& root) {
             root.DeclareNamespace("ns1", "urn:taken");
             root.AppendElement("", "types");
             root.PrefixFor(kB);
             root.PrefixFor("urn:c");
         }},
        {"a declaration on a child and escaped values",
         [](IndentedWriter& w) {
             w.StartElement("a");
             w.DeclareNamespace("n1", kA);
             w.Attribute("n1", "v", "x & <y> \"z\"\t\n\r");
             w.Attribute("long", "a value longer than sixteen bytes & one reference");
             w.Attribute("parts", {"<", "plain", "&"});
             w.EndElement();
         },
         [](xml::Document&, xml::Node& root) {
             xml::Node& a = root.AppendElement("", "a");
             a.DeclareNamespace("n1", kA);
             a.SetAttribute(kA, "v", "x & <y> \"z\"\t\n\r");
             a.SetAttribute("", "long", "a value longer than sixteen bytes & one reference");
             a.SetAttribute("", "parts", "<plain&");
         }},
        {"deep nesting",
         [](IndentedWriter& w) {
             for (int i = 0; i < 40; ++i) w.StartElement("d");
             // Finish ends what is still open.
         },
         [](xml::Document&, xml::Node& root) {
             xml::Node* at = &root;
             for (int i = 0; i < 40; ++i) at = &at->AppendElement("", "d");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        IndentedWriter writer("utf-8", {}, "definitions", "ns");
        c.Stream(writer);
        EXPECT_EQ(writer.Finish(), TreeWritten(c.Tree));
    }
}

TEST(IndentedWriter, PrefixedRootWithoutEncoding) {
    IndentedWriter writer("", "xs", "schema", "ns");
    writer.DeclareOnRoot("xs", "http://www.w3.org/2001/XMLSchema");
    writer.StartElement("xs", "import");
    writer.EndElement();
    EXPECT_EQ(writer.Finish(),
              "<?xml version=\"1.0\"?>\n"
              "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
              "  <xs:import/>\n"
              "</xs:schema>\n");
}

// Misuse is refused where it happens, so that no malformed document goes out.
TEST(IndentedWriter, RefusesWhatWouldBeMalformed) {
    struct Case {
        const char* Name;
        std::function<void(IndentedWriter&)> Misuse;
        bool InvalidName;  // EDOMInvalidName rather than std::logic_error
    } cases[] = {
        {"an attribute after a child",
         [](IndentedWriter& w) {
             w.StartElement("a");
             w.StartElement("b");
             w.EndElement();
             w.Attribute("late", "x");
         },
         false},
        {"an attribute before any element", [](IndentedWriter& w) { w.Attribute("x", "y"); }, false},
        {"a prefix declared twice on the root",
         [](IndentedWriter& w) {
             w.DeclareOnRoot("p", kA);
             w.DeclareOnRoot("p", kB);
         },
         false},
        {"an end without an open element", [](IndentedWriter& w) { w.EndElement(); }, false},
        {"a declared prefix that is no name", [](IndentedWriter& w) { w.DeclareOnRoot("1p", kA); }, true},
        {"a child's declared prefix with a colon",
         [](IndentedWriter& w) {
             w.StartElement("a");
             w.DeclareNamespace("p:q", kA);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        IndentedWriter writer("utf-8", {}, "r", "ns");
        if (c.InvalidName)
            EXPECT_THROW(c.Misuse(writer), xml::EDOMInvalidName);
        else
            EXPECT_THROW(c.Misuse(writer), std::logic_error);
    }
}

TEST(CheckedName, NamesMadeAtRunTimeAreChecked) {
    EXPECT_EQ(CheckedName::Of("élément").Text(), "élément");
    EXPECT_EQ(CheckedName::Of("a-b.c_1").Text(), "a-b.c_1");
    for (const char* bad : {"", "1a", "a:b", "a b", "-a", "a\xff"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(CheckedName::Of(bad), xml::EDOMInvalidName);
    }
    // Literals are checked when compiled: CheckedName("1a") does not compile.
    constexpr CheckedName literal = "soap12";
    EXPECT_EQ(literal.Text(), "soap12");
}

}  // namespace

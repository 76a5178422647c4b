#include "support/XmlTree.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "xml/XMLDoc.h"

namespace testsupport {

namespace {

void Dump(const xml::Node& node, int depth, std::string& out) {
    std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    if (!node.IsElement()) {
        if (node.Kind() == xml::NodeKind::Text) out += indent + "text " + std::string(node.Value()) + "\n";
        return;
    }
    out += indent + "<" + std::string(node.QualifiedName()) + "> {" + std::string(node.NamespaceURI()) + "}\n";
    for (const xml::Attribute& attribute : node.Attributes())
        out += indent + "  @" + attribute.QualifiedName() + "=" + std::string(attribute.Value) + "\n";
    for (const auto& child : node.ChildNodes()) Dump(*child, depth + 1, out);
}

}  // namespace

std::string DumpXmlTree(const std::string& xmlText) {
    auto document = xml::Document::Parse(xmlText);
    std::string out;
    Dump(*document->DocumentElement(), 0, out);
    return out;
}

void ExpectSameTree(const std::string& expectedXml, const std::string& actualXml) {
    std::string expected = DumpXmlTree(expectedXml), actual = DumpXmlTree(actualXml);
    if (expected == actual) return;
    std::size_t line = 1, start = 0;
    // Stops at the first unequal character, with `start` just past the last shared newline. That
    // is within both dumps, so substr works even when one dump is a prefix of the other.
    for (std::size_t i = 0; i < std::min(expected.size(), actual.size()) && expected[i] == actual[i]; ++i)
        if (expected[i] == '\n') ++line, start = i + 1;
    auto lineAt = [start](const std::string& text) { return text.substr(start, text.find('\n', start) - start); };
    ADD_FAILURE() << "trees differ at dump line " << line << "\n  expected: " << lineAt(expected)
                  << "\n  actual:   " << lineAt(actual) << "\nwhole document:\n"
                  << actualXml;
}

}  // namespace testsupport

#include "TreeDump.h"

namespace xmltest {

using xml::Document;
using xml::Node;
using xml::NodeKind;
using xml::ParseOptions;

// A compact, unambiguous picture of a tree: E(prefix:local|uri)[attributes]{children},
// T"text", C"comment", P(target)"data". Recursive: only for small trees.
// The parser reports an element's namespace declarations before its other
// attributes; `declarationsFirst` compares a built tree on those terms.
std::string Dump(const Node& node, bool declarationsFirst) {
    switch (node.Kind()) {
        case NodeKind::Text: return "T\"" + std::string(node.Value()) + "\"";
        case NodeKind::Comment: return "C\"" + std::string(node.Value()) + "\"";
        case NodeKind::ProcessingInstruction:
            return "P(" + std::string(node.LocalName()) + ")\"" + std::string(node.Value()) + "\"";
        case NodeKind::Element: break;
    }
    std::string out = "E(" + std::string(node.QualifiedName()) + "|" + std::string(node.NamespaceURI()) + ")";
    if (!node.Attributes().empty()) {
        out += "[";
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto& a : node.Attributes()) {
                if (declarationsFirst && a.IsNamespaceDeclaration() != (pass == 0)) continue;
                if (!declarationsFirst && pass == 1) continue;
                if (out.back() != '[') out += " ";
                out += a.QualifiedName() + "|" + std::string(a.NamespaceURI) + "=" + std::string(a.Value);
            }
        }
        out += "]";
    }
    if (!node.ChildNodes().empty()) {
        out += "{";
        for (const auto& child : node.ChildNodes()) {
            if (out.back() != '{') out += " ";
            out += Dump(*child, declarationsFirst);
        }
        out += "}";
    }
    return out;
}

std::string DumpParsed(std::string_view bytes, const ParseOptions& options) {
    // A parse error is not caught here: it leaves the helper and fails the calling test.
    auto document = Document::Parse(bytes, options);
    return document->DocumentElement() ? Dump(*document->DocumentElement()) : "(none)";
}

// The message of what Parse throws, with its class name, or "" when it parses.
std::string ParseFailure(std::string_view bytes, const ParseOptions& options) {
    try {
        Document::Parse(bytes, options);
    } catch (const base::Exception& e) {
        return std::string(e.ClassName()) + ": " + e.Message();
    }
    return "";
}

std::string Nested(std::size_t depth, std::string_view prefix, std::string_view suffix) {
    std::string s(prefix);
    // Each level takes seven bytes, three for <a> and four for </a>, so even 100000 levels are
    // appended without regrowing the string.
    s.reserve(depth * 7 + prefix.size() + suffix.size());
    for (std::size_t i = 0; i < depth; ++i) s += "<a>";
    for (std::size_t i = 0; i < depth; ++i) s += "</a>";
    s += suffix;
    return s;
}

std::string Utf16(std::u16string_view text, bool bigEndian, bool bom) {
    std::string out;
    // Splits one code unit into two bytes: U+20AC gives 20 AC big-endian and AC 20 little-endian.
    // A character past U+FFFF is already two units in the input.
    auto put = [&](char16_t u) {
        char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    // Going through put gives the mark the same byte order as the text, FE FF or FF FE.
    if (bom) put(0xFEFF);
    for (char16_t u : text) put(u);
    return out;
}

}  // namespace xmltest

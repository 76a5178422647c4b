#include "xml/XMLIndentedWriter.h"

#include <array>
#include <stdexcept>

#include "xml/XMLNames.h"

namespace xml {

namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

void Append(TextBuffer& out, std::string_view text) { out.append(text.data(), text.size()); }
// A literal's length is known here, so that its copy needs no call.
template <std::size_t N>
void Append(TextBuffer& out, const char (&literal)[N]) {
    out.append(literal, N - 1);
}

void AppendName(TextBuffer& out, CheckedName prefix, CheckedName localName) {
    if (!prefix.Empty()) {
        Append(out, prefix.Text());
        out.push_back(':');
    }
    Append(out, localName.Text());
}

// Bytes an attribute value may hold as they stand: most names, namespaces
// and addresses are only these.
constexpr auto kPlainInValue = [] {
    std::array<bool, 256> table{};
    for (std::size_t b = 0x20; b < 0x80; ++b) table[b] = b != '&' && b != '<' && b != '>' && b != '"';
    return table;
}();

// `value` escaped for an attribute. The values of a description are nearly
// all plain: those are copied after one look at each byte (sixteen at once
// for the longer ones).
void AppendValue(TextBuffer& out, std::string_view value) {
    bool plain = true;
    if (value.size() >= 16) {
        plain = NeedsNoEscaping(value);
    } else {
        for (char c : value) plain = plain && kPlainInValue[static_cast<unsigned char>(c)];
    }
    if (plain)
        Append(out, value);
    else
        AppendEscaped(out, value, EscapeFor::AttributeValue);
}

// ` name="value"`, the value escaped; the name was checked when it was made.
void AppendAttributeText(TextBuffer& out, CheckedName prefix, CheckedName localName, std::string_view value) {
    out.push_back(' ');
    AppendName(out, prefix, localName);
    Append(out, "=\"");
    AppendValue(out, value);
    out.push_back('"');
}

// ` localName="value"`, the value made of `parts`.
void AppendValueParts(TextBuffer& out, CheckedName localName, std::initializer_list<std::string_view> parts) {
    out.push_back(' ');
    Append(out, localName.Text());
    Append(out, "=\"");
    for (std::string_view part : parts) AppendValue(out, part);
    out.push_back('"');
}

// ` xmlns:prefix="uri"`, or ` xmlns="uri"` for the default namespace; the
// prefix checked as the tree's writer checks a declaration's name.
void AppendDeclarationText(TextBuffer& out, std::string_view prefix, std::string_view namespaceURI) {
    if (!prefix.empty() && !IsNCName(prefix)) CheckName("xmlns", prefix);
    Append(out, " xmlns");
    if (!prefix.empty()) {
        out.push_back(':');
        Append(out, prefix);
    }
    Append(out, "=\"");
    AppendValue(out, namespaceURI);
    out.push_back('"');
}

// A line's start at `level`: two blanks a level.
void AppendIndent(TextBuffer& out, std::size_t level) {
    static constexpr std::string_view kBlanks = "                                                                ";
    for (std::size_t blanks = level * 2; blanks > 0;) {
        const std::size_t n = blanks < kBlanks.size() ? blanks : kBlanks.size();
        out.append(kBlanks.data(), n);
        blanks -= n;
    }
}

}  // namespace

IndentedWriter::IndentedWriter(std::string_view encoding, CheckedName prefix, CheckedName localName,
                               std::string_view generatedPrefixBase)
    : m_encoding(encoding),
      m_rootPrefix(prefix),
      m_rootLocalName(localName),
      m_generatedPrefixBase(generatedPrefixBase) {}

IndentedWriter::Span IndentedWriter::Keep(std::string_view text) {
    Span span{m_rootNames.size(), text.size()};
    m_rootNames.append(text.data(), text.size());
    return span;
}

bool IndentedWriter::RootDeclares(std::string_view prefix) const noexcept {
    for (const Declaration& declaration : m_rootDeclarations)
        if (View(declaration.prefix) == prefix) return true;
    return false;
}

void IndentedWriter::RootAttribute(CheckedName localName, std::initializer_list<std::string_view> parts) {
    AppendValueParts(m_rootTag, localName, parts);
}

void IndentedWriter::DeclareOnRoot(std::string_view prefix, std::string_view namespaceURI) {
    if (RootDeclares(prefix)) throw std::logic_error("a prefix declared twice on the document element");
    AppendDeclarationText(m_rootTag, prefix, namespaceURI);
    const Span keptPrefix = Keep(prefix);
    m_rootDeclarations.push_back({keptPrefix, Keep(namespaceURI)});
}

std::string IndentedWriter::RootPrefixFor(std::string_view namespaceURI) {
    if (namespaceURI.empty()) return {};
    if (namespaceURI == kXmlNamespace) return "xml";
    for (const Declaration& declaration : m_rootDeclarations)
        if (View(declaration.uri) == namespaceURI) return std::string(View(declaration.prefix));
    for (unsigned n = 1;; ++n) {
        std::string prefix(m_generatedPrefixBase);
        prefix += std::to_string(n);
        if (RootDeclares(prefix)) continue;
        DeclareOnRoot(prefix, namespaceURI);
        return prefix;
    }
}

void IndentedWriter::StartElement(CheckedName prefix, CheckedName localName) {
    if (m_tagOpen) Append(m_body, ">\n");
    m_open.push_back({prefix, localName});
    AppendIndent(m_body, m_open.size());
    m_body.push_back('<');
    AppendName(m_body, prefix, localName);
    m_tagOpen = true;
}

void IndentedWriter::RequireOpenTag() const {
    if (!m_tagOpen) throw std::logic_error("an attribute after the content of its element");
}

void IndentedWriter::Attribute(CheckedName prefix, CheckedName localName, std::string_view value) {
    RequireOpenTag();
    AppendAttributeText(m_body, prefix, localName, value);
}

void IndentedWriter::Attribute(CheckedName localName, std::initializer_list<std::string_view> parts) {
    RequireOpenTag();
    AppendValueParts(m_body, localName, parts);
}

void IndentedWriter::DeclareNamespace(std::string_view prefix, std::string_view namespaceURI) {
    RequireOpenTag();
    AppendDeclarationText(m_body, prefix, namespaceURI);
}

void IndentedWriter::EndElement() {
    if (m_open.empty()) throw std::logic_error("no open element to end");
    if (m_tagOpen) {
        Append(m_body, "/>\n");
        m_tagOpen = false;
    } else {
        AppendIndent(m_body, m_open.size());
        Append(m_body, "</");
        AppendName(m_body, m_open.back().prefix, m_open.back().localName);
        Append(m_body, ">\n");
    }
    m_open.pop_back();
}

std::string IndentedWriter::Finish() {
    while (!m_open.empty()) EndElement();
    // The root's start tag, ended: the body follows it.
    TextBuffer& end = m_rootTag;
    if (m_body.empty())
        Append(end, "/>\n");
    else
        Append(end, ">\n");
    const std::size_t nameSize = m_rootPrefix.Text().size() + 1 + m_rootLocalName.Text().size();
    std::string out;
    out.reserve(48 + m_encoding.size() + nameSize + end.size() + m_body.size() + nameSize);
    AppendDeclaration(out, m_encoding);
    out += '<';
    if (!m_rootPrefix.Empty()) {
        out += m_rootPrefix.Text();
        out += ':';
    }
    out += m_rootLocalName.Text();
    out.append(end.data(), end.size());
    if (!m_body.empty()) {
        out.append(m_body.data(), m_body.size());
        out += "</";
        if (!m_rootPrefix.Empty()) {
            out += m_rootPrefix.Text();
            out += ':';
        }
        out += m_rootLocalName.Text();
        out += ">\n";
    }
    return out;
}

}  // namespace xml

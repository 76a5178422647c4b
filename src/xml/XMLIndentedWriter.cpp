#include "xml/XMLIndentedWriter.h"

#include <stdexcept>

#include "xml/XMLNames.h"
#include "xml/XMLWriter.h"

namespace xml {

namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

void AppendName(std::string& out, CheckedName prefix, CheckedName localName) {
    if (!prefix.Empty()) {
        out += prefix.Text();
        out += ':';
    }
    out += localName.Text();
}

// ` name="value"`, the value escaped; the name was checked when it was made.
void AppendAttributeText(std::string& out, CheckedName prefix, CheckedName localName, std::string_view value) {
    out += ' ';
    AppendName(out, prefix, localName);
    out += "=\"";
    AppendEscaped(out, value, EscapeFor::AttributeValue);
    out += '"';
}

// ` xmlns:prefix="uri"`, or ` xmlns="uri"` for the default namespace; the
// prefix checked as the tree's writer checks a declaration's name.
void AppendDeclarationText(std::string& out, std::string_view prefix, std::string_view namespaceURI) {
    if (!prefix.empty()) CheckName("xmlns", prefix);
    out += " xmlns";
    if (!prefix.empty()) {
        out += ':';
        out += prefix;
    }
    out += "=\"";
    AppendEscaped(out, namespaceURI, EscapeFor::AttributeValue);
    out += '"';
}

void AppendIndent(std::string& out, std::size_t level) { out.append(level * 2, ' '); }

}  // namespace

IndentedWriter::IndentedWriter(std::string_view encoding, CheckedName prefix, CheckedName localName,
                               std::string_view generatedPrefixBase)
    : m_rootPrefix(prefix), m_rootLocalName(localName), m_generatedPrefixBase(generatedPrefixBase) {
    AppendDeclaration(m_declaration, encoding);
    // Room for the documents of most interfaces, so that the body grows
    // once at most.
    m_rootTag.reserve(512);
    m_body.reserve(2048);
}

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

void IndentedWriter::RootAttribute(CheckedName localName, std::string_view value) {
    AppendAttributeText(m_rootTag, CheckedName::None(), localName, value);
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
    if (m_tagOpen) m_body += ">\n";
    m_open.push_back({prefix, localName});
    AppendIndent(m_body, m_open.size());
    m_body += '<';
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

void IndentedWriter::DeclareNamespace(std::string_view prefix, std::string_view namespaceURI) {
    RequireOpenTag();
    AppendDeclarationText(m_body, prefix, namespaceURI);
}

void IndentedWriter::EndElement() {
    if (m_open.empty()) throw std::logic_error("no open element to end");
    if (m_tagOpen) {
        m_body += "/>\n";
        m_tagOpen = false;
    } else {
        AppendIndent(m_body, m_open.size());
        m_body += "</";
        AppendName(m_body, m_open.back().prefix, m_open.back().localName);
        m_body += ">\n";
    }
    m_open.pop_back();
}

std::string IndentedWriter::Finish() {
    while (!m_open.empty()) EndElement();
    std::string out;
    out.reserve(m_declaration.size() + m_rootTag.size() + m_body.size() + 2 * m_rootLocalName.Text().size() + 16);
    out += m_declaration;
    out += '<';
    AppendName(out, m_rootPrefix, m_rootLocalName);
    out += m_rootTag;
    if (m_body.empty()) {
        out += "/>\n";
        return out;
    }
    out += ">\n";
    out += m_body;
    out += "</";
    AppendName(out, m_rootPrefix, m_rootLocalName);
    out += ">\n";
    return out;
}

}  // namespace xml

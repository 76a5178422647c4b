#include "xml/XMLWriter.h"

#include <array>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "xml/XMLDoc.h"
#include "xml/XMLNames.h"

namespace xml {

namespace {

// The reference for an ASCII byte that needs one where it stands; empty
// when the byte goes out as it is.
std::string_view ReferenceFor(unsigned char b, EscapeFor where) noexcept {
    const bool attribute = where == EscapeFor::AttributeValue;
    switch (b) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '\r': return "&#13;";
        case '"': return attribute ? "&quot;" : std::string_view();
        case '\t': return attribute ? "&#9;" : std::string_view();
        case '\n': return attribute ? "&#10;" : std::string_view();
        default: return b < 0x20 ? "?" : std::string_view();
    }
}

// Bytes the escaper must look at; every other byte is copied as it stands.
// A table, because the escaper sees every byte of every answer.
constexpr auto kNeedsAttention = [] {
    std::array<bool, 256> table{};
    for (std::size_t b = 0; b < 256; ++b)
        table[b] = b < 0x20 || b >= 0x80 || b == '&' || b == '<' || b == '>' || b == '"';
    return table;
}();

bool NeedsAttention(unsigned char b) noexcept { return kNeedsAttention[b]; }

#if defined(__SSE2__)
// The bytes of the 16 at `at` that need attention (as kNeedsAttention
// says), one bit each, the first byte in the lowest bit.
unsigned AttentionMask(const char* at) noexcept {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // Compared as signed bytes, those from 0x80 up are negative: one test
    // finds them with the control characters.
    const __m128i controlOrHigh = _mm_cmplt_epi8(v, _mm_set1_epi8(0x20));
    const __m128i markup =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')), _mm_cmpeq_epi8(v, _mm_set1_epi8('"'))),
                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')), _mm_cmpeq_epi8(v, _mm_set1_epi8('>'))));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(controlOrHigh, markup)));
}
#endif

// The end of the run of bytes from `i` on that need no attention. Every
// byte of every answer passes here, so where the processor can, clean bytes
// are taken sixteen at once.
std::size_t PlainRunEnd(std::string_view text, std::size_t i) noexcept {
#if defined(__SSE2__)
    const std::size_t size = text.size();
    if (size >= 16) {
        for (; size - i >= 16; i += 16)
            if (const unsigned mask = AttentionMask(text.data() + i))
                return i + static_cast<std::size_t>(__builtin_ctz(mask));
        if (i == size) return i;
        // The last bytes, in the block that ends with the text; those
        // before `i` were looked at already.
        const std::size_t last = size - 16;
        const unsigned mask = AttentionMask(text.data() + last) & ~((1u << (i - last)) - 1u);
        return mask ? last + static_cast<std::size_t>(__builtin_ctz(mask)) : size;
    }
#endif
    while (i < text.size() && !NeedsAttention(static_cast<unsigned char>(text[i]))) ++i;
    return i;
}

// Copies the character at text[i] that is not plain ASCII, or "?" for one
// XML does not allow or a byte that is not UTF-8; answers its length.
template <class Out>
std::size_t AppendNonAscii(Out& out, std::string_view text, std::size_t i) {
    char32_t c = 0;
    std::size_t length = base::DecodeUtf8(text, i, c);
    if (length == 0) {
        out.push_back('?');
        return 1;
    }
    if (IsXmlChar(c))
        out.append(text.data() + i, length);
    else
        out.push_back('?');
    return length;
}

// The escaper, for both kinds of output (std::string and TextBuffer share
// these members' names).
template <class Out>
void Escape(Out& out, std::string_view text, EscapeFor where) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Copy the longest run that needs no attention in one go.
        const std::size_t run = PlainRunEnd(text, i);
        out.append(text.data() + i, run - i);
        i = run;
        if (i >= text.size()) break;
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b >= 0x80) {
            i += AppendNonAscii(out, text, i);
            continue;
        }
        if (const std::string_view reference = ReferenceFor(b, where); !reference.empty())
            out.append(reference.data(), reference.size());
        else
            out.push_back(static_cast<char>(b));
        ++i;
    }
}

void AppendStartTag(std::string& out, const Node& element) {
    CheckName(element.Prefix(), element.LocalName());
    out += '<';
    AppendQualifiedName(out, element.Prefix(), element.LocalName());
    for (const Attribute& a : element.Attributes()) AppendAttribute(out, a.Prefix, a.LocalName, a.Value);
}

void AppendEndTag(std::string& out, const Node& element) {
    out += "</";
    AppendQualifiedName(out, element.Prefix(), element.LocalName());
    out += '>';
}

void AppendLeaf(std::string& out, const Node& node) {
    switch (node.Kind()) {
        case NodeKind::Text: AppendEscaped(out, node.Value(), EscapeFor::Text); break;
        case NodeKind::Comment:
            out += "<!--";
            out += node.Value();
            out += "-->";
            break;
        case NodeKind::ProcessingInstruction:
            CheckName({}, node.LocalName());
            out += "<?";
            out += node.LocalName();
            if (!node.Value().empty()) {
                out += ' ';
                out += node.Value();
            }
            out += "?>";
            break;
        case NodeKind::Element: break;
    }
}

bool HasTextChild(const Node& element) {
    for (const auto& child : element.ChildNodes())
        if (child->Kind() == NodeKind::Text) return true;
    return false;
}

void AppendIndent(std::string& out, std::size_t level) { out.append(level * 2, ' '); }

// Writes a tree without recursion: a document may be as deep as its input.
class TreeWriter {
public:
    TreeWriter(std::string& out, bool indent) : m_out(out), m_indent(indent) {}

    void Write(const Node& root) {
        Open(root, false);
        while (!m_stack.empty()) {
            Frame& frame = m_stack.back();
            if (const Node* child = frame.next) {
                frame.next = child->NextSibling();
                WriteChild(*child, frame.inline_);  // may invalidate `frame`
            } else {
                Close();
            }
        }
    }

private:
    struct Frame {
        const Node* element;
        const Node* next;  // the child to write next, null after the last
        bool inline_;      // children written without added whitespace
    };

    void Open(const Node& element, bool parentInline) {
        if (m_indent && !parentInline) AppendIndent(m_out, m_stack.size());
        AppendStartTag(m_out, element);
        if (element.ChildNodes().empty()) {
            m_out += "/>";
            if (m_indent && !parentInline) m_out += '\n';
            return;
        }
        m_out += '>';
        bool inline_ = !m_indent || parentInline || HasTextChild(element);
        if (!inline_) m_out += '\n';
        m_stack.push_back({&element, element.FirstChild(), inline_});
    }

    void WriteChild(const Node& child, bool inline_) {
        if (child.IsElement()) {
            Open(child, inline_);
            return;
        }
        if (!inline_) AppendIndent(m_out, m_stack.size());
        AppendLeaf(m_out, child);
        if (!inline_) m_out += '\n';
    }

    void Close() {
        const Node* element = m_stack.back().element;
        bool inline_ = m_stack.back().inline_;
        m_stack.pop_back();
        bool parentInline = !m_indent || (!m_stack.empty() && m_stack.back().inline_);
        if (!inline_) AppendIndent(m_out, m_stack.size());
        AppendEndTag(m_out, *element);
        if (m_indent && !parentInline) m_out += '\n';
    }

    std::string& m_out;
    bool m_indent;
    std::vector<Frame> m_stack;
};

}  // namespace

bool NeedsNoEscaping(std::string_view text) noexcept { return PlainRunEnd(text, 0) == text.size(); }

void AppendEscaped(std::string& out, std::string_view text, EscapeFor where) { Escape(out, text, where); }

void AppendEscaped(TextBuffer& out, std::string_view text, EscapeFor where) { Escape(out, text, where); }

void AppendDeclaration(std::string& out, std::string_view encoding) {
    out += "<?xml version=\"1.0\"";
    if (!encoding.empty()) {
        out += " encoding=\"";
        AppendEscaped(out, encoding, EscapeFor::AttributeValue);
        out += '"';
    }
    out += "?>\n";
}

void AppendQualifiedName(std::string& out, std::string_view prefix, std::string_view localName) {
    if (!prefix.empty()) {
        out += prefix;
        out += ':';
    }
    out += localName;
}

void AppendAttribute(std::string& out, std::string_view prefix, std::string_view localName, std::string_view value) {
    CheckName(prefix, localName);
    out += ' ';
    AppendQualifiedName(out, prefix, localName);
    out += "=\"";
    AppendEscaped(out, value, EscapeFor::AttributeValue);
    out += '"';
}

std::string Document::Write(const WriteOptions& options) const {
    std::string out;
    out.reserve(512);
    AppendDeclaration(out, options.Encoding);
    if (m_root) TreeWriter(out, options.Indent).Write(*m_root);
    return out;
}

}  // namespace xml

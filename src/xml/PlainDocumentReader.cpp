#include "xml/PlainDocumentReader.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "base/Text.h"
#include "xml/TreeBuilder.h"

namespace xml {

namespace {

// What each byte may be, by table: the reader looks at every byte once.
enum : unsigned char {
    kNameStart = 1,
    kNameChar = 2,
    // Text that needs no further look: "]" is not, as it may start "]]>".
    kText = 4,
    // Attribute values: TAB and LF would be turned into spaces, and either
    // quote may close the value.
    kValue = 8,
    kSpace = 16,
};
constexpr auto kByteClass = [] {
    std::array<unsigned char, 256> table{};
    for (std::size_t c = 0; c < 256; ++c) {
        const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool name = start || c == '-' || c == '.' || (c >= '0' && c <= '9');
        const bool printable = c >= 0x20 && c < 0x7F;
        const bool markup = c == '<' || c == '&';
        const bool text = (printable && !markup && c != ']') || c == '\t' || c == '\n';
        const bool value = printable && !markup && c != '"' && c != '\'';
        const bool space = c == ' ' || c == '\t' || c == '\n';
        table[c] = static_cast<unsigned char>((start ? kNameStart : 0) | (name ? kNameChar : 0) | (text ? kText : 0) |
                                              (value ? kValue : 0) | (space ? kSpace : 0));
    }
    return table;
}();

bool Is(char c, unsigned char what) noexcept { return kByteClass[static_cast<unsigned char>(c)] & what; }

// The first byte from `p` on that is not of class `What`, or `end`. Four
// at a time while it can, each tested against a constant: most of the
// reader's time is spent here, in names and attribute values.
template <unsigned char What>
const char* Skip(const char* p, const char* end) noexcept {
    for (; end - p >= 4; p += 4) {
        if (!Is(p[0], What)) return p;
        if (!Is(p[1], What)) return p + 1;
        if (!Is(p[2], What)) return p + 2;
        if (!Is(p[3], What)) return p + 3;
    }
    while (p != end && Is(*p, What)) ++p;
    return p;
}

// A piece of the input. Plain pointers rather than string_view, so that the
// reader's fixed tables cost nothing to set up.
struct Span {
    const char* begin;
    const char* end;
    std::string_view View() const noexcept { return {begin, static_cast<std::size_t>(end - begin)}; }
};

// NCName or NCName:NCName; `colon` is null when there is no prefix.
struct QName {
    const char* begin;
    const char* colon;
    const char* end;
    std::string_view Qualified() const noexcept { return Span{begin, end}.View(); }
    std::string_view Prefix() const noexcept { return colon ? Span{begin, colon}.View() : std::string_view(); }
    std::string_view Local() const noexcept { return colon ? Span{colon + 1, end}.View() : Qualified(); }
};

// Prefixes are short: compared where they stand rather than by a call.
bool SameBytes(Span span, std::string_view text) noexcept {
    if (static_cast<std::size_t>(span.end - span.begin) != text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (span.begin[i] != text[i]) return false;
    return true;
}

// Prefixes and names that begin with "xml" in any case are reserved, and
// the library parser has rules of its own for some of them.
bool IsReserved(std::string_view name) noexcept {
    return name.size() >= 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'l';
}

// Namespaces that no declaration may bind (beginnings of them, to be safe).
bool IsReservedNamespace(std::string_view uri) noexcept {
    return uri.starts_with("http://www.w3.org/XML/1998/namespace") || uri.starts_with("http://www.w3.org/2000/xmlns");
}

// Encodings that read ASCII as ASCII, named as the library parser (or the
// layer's own handler of windows-1252) accepts them.
bool IsAsciiEncoding(std::string_view name) noexcept {
    for (std::string_view known : {"UTF-8", "US-ASCII", "ISO-8859-1", "windows-1252", "cp1252"})
        if (base::EqualsIgnoreCase(name, known)) return true;
    return false;
}

// Bounds that keep the reader's checks cheap, and its tables fixed: a
// document beyond them is the library parser's.
constexpr std::size_t kMaxTagAttributes = 32;  // pairs compared for duplicates
constexpr std::size_t kMaxBindings = 64;       // declarations in scope, searched from the innermost
constexpr std::size_t kMaxOpenElements = 128;

// The library parser checks a markup bound between 16 KiB slices, against
// the last position it reported. A bound of two slices or more is met by
// markup alone (text is reported as it is read): this reader then takes a
// longer input, leaving every tag that is not shorter than the bound to the
// library parser. A smaller bound leaves it every input longer than the bound.
constexpr std::size_t kMinPlainMarkupBound = std::size_t{32} << 10;

class PlainReader {
public:
    // `maxMarkup`: tags not shorter than this are not plain (0: any length).
    PlainReader(std::string_view bytes, TreeBuilder& builder, std::size_t maxMarkup)
        : m_p(bytes.data()), m_end(bytes.data() + bytes.size()), m_builder(builder), m_maxMarkup(maxMarkup) {}

    // False as soon as the input is not plain.
    bool Read() {
        if (!ReadDeclaration()) return false;
        SkipSpace();
        if (m_p == m_end || *m_p != '<') return false;
        do {
            const bool ended = m_end - m_p >= 2 && m_p[1] == '/';
            if (!(ended ? ReadEndTag() : ReadStartTag())) return false;
        } while (m_depth != 0 && ReadText());
        if (m_depth != 0) return false;
        SkipSpace();
        return m_p == m_end;
    }

private:
    struct Binding {
        Span prefix;  // empty: the default namespace
        Span uri;     // empty: undeclared (only ever the default namespace)
    };
    struct OpenElement {
        QName name;
        std::size_t bindings;  // in scope before its start tag
    };
    struct Resolved {
        Span prefix;
        Span uri;
        bool bound;
        std::size_t generation;
    };
    struct TagAttribute {
        QName name;
        Span value;
        Span uri;
        bool declaration;
    };

    // Whether the markup from `start` to here is shorter than the bound.
    bool ShortEnough(const char* start) const noexcept {
        return m_maxMarkup == 0 || static_cast<std::size_t>(m_p - start) < m_maxMarkup;
    }

    bool SkipSpace() noexcept {
        const char* start = m_p;
        // Blanks come one or two at a time: no unrolled loop for them.
        while (m_p != m_end && Is(*m_p, kSpace)) ++m_p;
        return m_p != start;
    }

    bool Take(char c) noexcept {
        if (m_p == m_end || *m_p != c) return false;
        ++m_p;
        return true;
    }

    bool TakeWord(std::string_view word) noexcept {
        if (static_cast<std::size_t>(m_end - m_p) < word.size() || std::memcmp(m_p, word.data(), word.size()) != 0)
            return false;
        m_p += word.size();
        return true;
    }

    bool ReadNCName() noexcept {
        if (m_p == m_end || !Is(*m_p, kNameStart)) return false;
        m_p = Skip<kNameChar>(m_p + 1, m_end);
        return true;
    }

    bool ReadQName(QName& name) noexcept {
        name.begin = m_p;
        name.colon = nullptr;
        if (!ReadNCName()) return false;
        if (m_p != m_end && *m_p == ':') {
            name.colon = m_p++;
            if (!ReadNCName()) return false;
        }
        name.end = m_p;
        // A second colon is no name under namespaces.
        return m_p == m_end || *m_p != ':';
    }

    // A quoted value: printable ASCII without references or "<".
    bool ReadValue(Span& value) noexcept {
        if (m_p == m_end || (*m_p != '"' && *m_p != '\'')) return false;
        const char quote = *m_p++;
        value.begin = m_p;
        for (;;) {
            m_p = Skip<kValue>(m_p, m_end);
            if (m_p == m_end) return false;
            if (*m_p == quote) break;
            if (*m_p != '"' && *m_p != '\'') return false;
            ++m_p;  // the other quote
        }
        value.end = m_p++;
        return true;
    }

    // `<?xml version="1.0" encoding="..." standalone="..."?>` with single
    // spaces or more between its parts, or nothing.
    bool ReadDeclaration() {
        // Any other "<?" is no start tag: the first tag turns it away.
        const char* const declarationStart = m_p;
        if (!TakeWord("<?xml")) return true;
        auto spaces = [this] {
            const char* start = m_p;
            while (m_p != m_end && *m_p == ' ') ++m_p;
            return m_p != start;
        };
        Span value;
        if (!spaces() || !TakeWord("version=") || !ReadValue(value) || value.View() != "1.0") return false;
        bool spaced = spaces();
        if (spaced && TakeWord("encoding=")) {
            if (!ReadValue(value) || !IsAsciiEncoding(value.View())) return false;
            spaced = spaces();
        }
        if (spaced && TakeWord("standalone=")) {
            if (!ReadValue(value) || (value.View() != "yes" && value.View() != "no")) return false;
            spaces();
        }
        return TakeWord("?>") && ShortEnough(declarationStart);
    }

    // Text up to the next "<".
    bool ReadText() {
        const char* start = m_p;
        for (;;) {
            m_p = Skip<kText>(m_p, m_end);
            if (m_p == m_end) return false;
            if (*m_p == '<') break;
            if (*m_p != ']' || (m_end - m_p >= 3 && m_p[1] == ']' && m_p[2] == '>')) return false;
            ++m_p;
        }
        if (m_p != start) m_builder.AppendText(Span{start, m_p}.View());
        return true;
    }

    // The URI bound to `prefix` ("" for the default namespace) in scope;
    // false for a prefix that nothing binds.
    // Nearly every name of a document is unprefixed or has the prefix the
    // one before had (items, their xsi:type), under the same declarations:
    // the last answer for each kind serves again until a declaration comes
    // or goes.
    bool Resolve(std::string_view prefix, Span& uri) noexcept {
        Resolved& last = m_resolved[prefix.empty() ? 0 : 1];
        if (last.generation == m_bindingGeneration && SameBytes(last.prefix, prefix)) {
            uri = last.uri;
            return last.bound;
        }
        bool bound = prefix.empty();
        uri = Span{nullptr, nullptr};
        for (std::size_t i = m_bindingCount; i-- > 0;) {
            if (SameBytes(m_bindings[i].prefix, prefix)) {
                uri = m_bindings[i].uri;
                bound = true;
                break;
            }
        }
        last = Resolved{Span{prefix.data(), prefix.data() + prefix.size()}, uri, bound, m_bindingGeneration};
        return bound;
    }
    // The bindings in scope changed: answers resolved before may not hold.
    void SetBindingCount(std::size_t count) noexcept {
        if (count != m_bindingCount) ++m_bindingGeneration;
        m_bindingCount = count;
    }

    // Reads one attribute of a start tag into `attribute`; a declaration is
    // bound at once, as it holds for the whole tag.
    bool ReadAttribute(TagAttribute& attribute) {
        if (!ReadQName(attribute.name)) return false;
        // Nearly always name="value", with no blanks to look for.
        if (m_p != m_end && *m_p == '=') {
            ++m_p;
        } else {
            SkipSpace();
            if (!Take('=')) return false;
        }
        if (m_p != m_end && *m_p != '"' && *m_p != '\'') SkipSpace();
        if (!ReadValue(attribute.value)) return false;
        const std::string_view prefix = attribute.name.Prefix(), local = attribute.name.Local();
        attribute.declaration = prefix == "xmlns" || (prefix.empty() && local == "xmlns");
        if (!attribute.declaration) return !IsReserved(prefix.empty() ? local : prefix);
        // Undeclaring a prefix is not allowed in XML 1.0 namespaces.
        if (!prefix.empty() && (IsReserved(local) || attribute.value.begin == attribute.value.end)) return false;
        if (IsReservedNamespace(attribute.value.View()) || m_bindingCount == kMaxBindings) return false;
        ++m_bindingGeneration;
        m_bindings[m_bindingCount++] =
            Binding{prefix.empty() ? Span{local.data(), local.data()} : Span{local.data(), attribute.name.end},
                    attribute.value};
        return true;
    }

    // A start or empty-element tag, verified whole before any of it is
    // reported, as the library parser reports a tag only once it has read
    // it all.
    bool ReadStartTag() {
        const char* const tagStart = m_p++;  // "<"
        QName element;
        if (!ReadQName(element) || IsReserved(element.Prefix())) return false;
        const std::size_t bindingsBefore = m_bindingCount;
        std::size_t count = 0;
        bool empty = false;
        for (;;) {
            const bool spaced = SkipSpace();
            if (m_p == m_end) return false;
            if (*m_p == '>' || *m_p == '/') {
                empty = *m_p == '/';
                if (empty && !(m_end - m_p >= 2 && m_p[1] == '>')) return false;
                m_p += empty ? 2 : 1;
                break;
            }
            if (!spaced || count == kMaxTagAttributes) return false;
            TagAttribute& attribute = m_attributes[count];
            if (!ReadAttribute(attribute)) return false;
            for (std::size_t i = 0; i < count; ++i)
                if (m_attributes[i].name.Qualified() == attribute.name.Qualified()) return false;
            ++count;
        }
        if (!empty && m_depth == kMaxOpenElements) return false;
        if (!ShortEnough(tagStart)) return false;

        // Names resolve against every declaration of the tag.
        Span elementURI;
        if (!Resolve(element.Prefix(), elementURI)) return false;
        std::size_t plainCount = 0;
        for (std::size_t i = 0; i < count; ++i) {
            TagAttribute& attribute = m_attributes[i];
            if (attribute.declaration) continue;
            ++plainCount;
            attribute.uri = Span{nullptr, nullptr};
            if (!attribute.name.colon) continue;
            if (!Resolve(attribute.name.Prefix(), attribute.uri)) return false;
            // Two prefixes bound to one namespace make the same attribute.
            for (std::size_t j = 0; j < i; ++j) {
                const TagAttribute& other = m_attributes[j];
                if (!other.declaration && other.name.colon && other.name.Local() == attribute.name.Local() &&
                    other.uri.View() == attribute.uri.View())
                    return false;
            }
        }

        for (std::size_t i = bindingsBefore; i < m_bindingCount; ++i)
            m_builder.DeclareNamespace(m_bindings[i].prefix.View(), m_bindings[i].uri.View());
        m_builder.StartElement(elementURI.View(), element.Local(), element.Prefix(), plainCount);
        for (std::size_t i = 0; i < count; ++i) {
            const TagAttribute& attribute = m_attributes[i];
            if (!attribute.declaration)
                m_builder.AddAttribute(attribute.uri.View(), attribute.name.Prefix(), attribute.name.Local(),
                                       attribute.value.View());
        }
        if (empty) {
            m_builder.EndElement();
            SetBindingCount(bindingsBefore);
        } else {
            m_open[m_depth++] = OpenElement{element, bindingsBefore};
        }
        return true;
    }

    bool ReadEndTag() {
        const char* const tagStart = m_p;
        m_p += 2;  // "</"
        if (m_depth == 0) return false;
        const OpenElement& open = m_open[m_depth - 1];
        // The name can only be the open element's: its bytes, then blanks
        // or the ">" (so that no longer name is taken for it).
        const std::string_view expected = open.name.Qualified();
        if (static_cast<std::size_t>(m_end - m_p) < expected.size() ||
            std::memcmp(m_p, expected.data(), expected.size()) != 0)
            return false;
        m_p += expected.size();
        SkipSpace();
        if (!Take('>') || !ShortEnough(tagStart)) return false;
        m_builder.EndElement();
        SetBindingCount(open.bindings);
        --m_depth;
        return true;
    }

    const char* m_p;
    const char* m_end;
    TreeBuilder& m_builder;
    std::size_t m_maxMarkup;
    std::size_t m_depth = 0;
    std::size_t m_bindingCount = 0;
    // Counts every change of the bindings in scope; the answers below hold
    // for the count they were found at (none before the first).
    std::size_t m_bindingGeneration = 1;
    Resolved m_resolved[2] = {};
    // Left unset: each entry is written before it is read.
    Binding m_bindings[kMaxBindings];
    OpenElement m_open[kMaxOpenElements];
    TagAttribute m_attributes[kMaxTagAttributes];
};

}  // namespace

std::unique_ptr<Document> ReadPlainDocument(std::string_view bytes, const ParseOptions& options) {
    // A markup bound larger than the input cannot be reached by any piece
    // of it; a smaller one, below the reader's floor, needs the library
    // parser's slicing.
    const bool bounded = options.MaxMarkupBytes != 0 && bytes.size() > options.MaxMarkupBytes;
    if (bounded && options.MaxMarkupBytes < kMinPlainMarkupBound) return nullptr;
    std::unique_ptr<Document> document(new Document());
    TreeBuilder builder(*document, options);
    // Names and values, which this reader never changes, are the input's
    // own bytes rather than copies each: the input itself when the caller
    // keeps it alive, else one copy that the document keeps.
    PlainReader reader(builder.KeepInput(bytes, options.InputOutlivesDocument), builder,
                       bounded ? options.MaxMarkupBytes : 0);
    if (!reader.Read()) return nullptr;
    return document;
}

}  // namespace xml

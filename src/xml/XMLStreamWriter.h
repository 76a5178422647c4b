// Writes a document straight to text, element by element, for a writer that
// knows its document in order and needs no tree: names, namespace
// declarations and generated prefixes follow the same rules as building the
// tree (Node::AppendElement, DeclareNamespace, SetAttribute, PrefixFor) and
// give the bytes Document::Write gives for that tree (compact form).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/HeapBytes.h"
#include "xml/CheckedName.h"
#include "xml/InPlaceStack.h"
#include "xml/XMLWriter.h"

namespace xml {

class StreamWriter {
public:
    // How generated prefixes are numbered: the lowest number free in scope,
    // as the tree's; or by a counter over the whole document, a namespace
    // taking again the prefix it had before where that is free, so that no
    // generated prefix means two namespaces in one document (readers that
    // move elements about rely on that).
    enum class PrefixNumbering { LowestFree, Counter };

    // Starts with the declaration (no encoding named). Generated prefixes are
    // `generatedPrefixBase` followed by 1, 2, ..., as the tree's.
    explicit StreamWriter(std::string_view generatedPrefixBase = "NS",
                          PrefixNumbering numbering = PrefixNumbering::LowestFree);

    // The prefix rules of Node::AppendElement (of CreateDocumentElement for
    // the first element).
    void StartElement(std::string_view namespaceURI, std::string_view localName, std::string_view prefix = {});
    // An element in no namespace whose name is checked already (the items of
    // an array, the members of a struct), and outlives the element: nothing
    // to resolve, check or copy.
    void StartElement(CheckedName localName);
    // These three act on the innermost element and only while nothing has
    // been written inside it (std::logic_error otherwise); each declaration
    // and each attribute once. Rules as the tree's.
    void DeclareNamespace(std::string_view prefix, std::string_view namespaceURI);
    void SetAttribute(std::string_view namespaceURI, std::string_view localName, std::string_view value);
    std::string PrefixFor(std::string_view namespaceURI);

    // An attribute set alike on many elements (the xsi:type of every value
    // of one type, the href of every reference), whose namespace and name
    // must outlive it (literals, as a rule), and which must outlive the
    // start tags it is set on. Set through the writer, it is written as
    // SetAttribute writes it and its text is kept in place; set again where
    // the declarations in scope are the same (ScopeVersion), the name is
    // copied as it was written, without resolving or checking it again, and
    // so is the value when it is the one kept.
    class RepeatedAttribute {
    public:
        RepeatedAttribute(std::string_view namespaceURI, std::string_view localName) noexcept
            : m_namespaceURI(namespaceURI), m_localName(localName) {}

    private:
        friend class StreamWriter;
        static constexpr std::size_t kTextBytes = 80;
        std::string_view m_namespaceURI, m_localName;
        std::size_t m_version = 0;  // the scope its text was written in; 0: none
        std::size_t m_size = 0;     // ` prefix:local="value"`, the value unescaped
        std::size_t m_valueAt = 0;
        char m_text[kTextBytes];
    };
    void SetAttribute(RepeatedAttribute& attribute, std::string_view value);
    // An element started alike many times (every multi-reference value of
    // one type, each declaring its type's namespace again), whose namespace
    // and name must outlive it. Started through the writer, it is started as
    // StartElement starts it and its start tag's text so far is kept in
    // place; started again where the declarations in scope are the same
    // (ScopeVersion), that text is copied as it was written, and the scope
    // takes the declaration it made, without resolving, numbering or
    // checking anything again.
    class RepeatedStart {
    public:
        RepeatedStart(std::string_view namespaceURI, std::string_view localName) noexcept
            : m_namespaceURI(namespaceURI), m_localName(localName) {}

    private:
        friend class StreamWriter;
        static constexpr std::size_t kTextBytes = 160;
        std::string_view m_namespaceURI, m_localName;
        std::size_t m_versionBefore = 0;  // 0: nothing kept
        std::size_t m_versionAfter = 0;
        std::size_t m_size = 0;      // `<prefix:local xmlns:prefix="uri"`
        std::size_t m_nameSize = 0;  // `prefix:local`, after the `<`
        bool m_declares = false;     // `prefix` and `uri` are declared
        std::size_t m_prefixAt = 0, m_prefixSize = 0, m_uriAt = 0, m_uriSize = 0;
        char m_text[kTextBytes];
    };
    void StartElement(RepeatedStart& start);
    // "prefix:localName" for a name in `namespaceURI` where the writer
    // stands (PrefixFor's prefix); the name alone when it needs none (no
    // namespace, or the default one).
    std::string QualifiedName(std::string_view namespaceURI, std::string_view localName);
    // Names the namespace declarations in scope: a prefix that PrefixFor
    // gave still means its namespace, and is still the one it would give,
    // while this answers the same. It changes whenever a declaration comes
    // into scope, and goes back to what it was when the declarations of an
    // element leave it; an element that declares again what the sibling
    // before it declared (as every multi-reference value of one type does)
    // comes back to the sibling's version, so that what was resolved inside
    // one sibling holds in the next.
    std::size_t ScopeVersion() const noexcept { return m_scopeVersion; }
    // Character data, escaped.
    void AppendText(std::string_view text);
    void EndElement();
    // An element without namespace holding `text`, escaped; an empty text
    // leaves it an empty element.
    void TextElement(std::string_view localName, std::string_view text);
    // Ends the open elements and answers the text. A name that is not an XML
    // name has already raised EDOMInvalidName where it was given.
    std::string Finish();
    // As Finish, the text handed over where it was written rather than
    // copied: the writer is left empty.
    base::HeapBytes TakeText();

private:
    // Text kept in m_names, by offset: the arena grows and moves.
    struct Span {
        std::size_t at, size;
    };
    struct Binding {
        Span prefix, uri;
        std::size_t version;  // the scope's version once it is declared
    };
    // A repeated attribute's names are its own, which outlive the tag.
    struct AttributeName {
        Span namespaceURI, localName;
        const class RepeatedAttribute* repeated;
    };
    std::string_view AttributeNamespace(const AttributeName& name) const noexcept;
    std::string_view AttributeLocalName(const AttributeName& name) const noexcept;
    struct Element {
        std::size_t namesStart;     // m_names size before the element
        Span qualifiedName;         // for the end tag
        std::size_t firstBinding;   // its declarations start here in m_bindings
        std::size_t versionBefore;  // the scope's version before them
        // A checked name, which outlives the element, is not copied: the
        // end tag's name is then its text, of qualifiedName.size bytes.
        const char* outlivingName;
    };
    std::string_view QualifiedNameOf(const Element& element) const noexcept {
        return element.outlivingName ? std::string_view(element.outlivingName, element.qualifiedName.size)
                                     : View(element.qualifiedName);
    }
    // The declarations of the last element ended that had any, each with
    // the scope's version before and after it, kept in place (as far as
    // they fit) so that a sibling declaring the same comes back to the same
    // versions.
    struct EndedDeclaration {
        std::size_t versionBefore, version;
        std::size_t prefixAt, prefixSize, uriAt, uriSize;  // in m_endedText
    };
    static constexpr std::size_t kEndedDeclarations = 4;
    static constexpr std::size_t kEndedTextBytes = 256;

    Span Keep(std::string_view text);
    // The scope's version once `prefix` is declared as `namespaceURI` where
    // it now stands.
    std::size_t VersionAfterDeclaring(std::string_view prefix, std::string_view namespaceURI) noexcept;
    void KeepEndedDeclarations(const Element& element) noexcept;
    void EndElement(bool keepDeclarations);
    std::string_view View(Span span) const noexcept { return {m_names.data() + span.at, span.size}; }
    std::string_view DeclaredPrefix(std::size_t binding) const noexcept { return View(m_bindings[binding].prefix); }
    std::string_view DeclaredURI(std::size_t binding) const noexcept { return View(m_bindings[binding].uri); }

    // Scope lookups over the first `inScope` bindings (the new element's own
    // declarations are not in its parent's scope).
    bool Resolve(std::string_view prefix, std::size_t inScope, std::string_view& uri) const;
    bool FindPrefix(std::string_view uri, bool allowDefault, std::size_t inScope, std::string& prefix);
    bool SearchPrefix(std::string_view uri, bool allowDefault, std::size_t inScope, std::size_t& binding) const;
    bool BindsInScope(std::size_t binding, std::size_t inScope) const;
    bool PrefixInScope(std::string_view prefix) const;
    std::string NextGeneratedPrefix(std::string_view namespaceURI) const;
    std::string NextCountedPrefix(std::string_view namespaceURI) const;

    std::string ElementPrefix(std::string_view namespaceURI, std::string_view prefix, bool& declare);
    void RequireOpenTag() const;
    // std::logic_error for an attribute already set on the open element.
    void RequireNewAttribute(std::string_view namespaceURI, std::string_view localName) const {
        for (const AttributeName& name : m_attributes)
            if (AttributeLocalName(name) == localName && AttributeNamespace(name) == namespaceURI)
                ThrowAttributeSetTwice();
    }
    [[noreturn]] static void ThrowAttributeSetTwice();
    // CheckName for a local name without prefix; the few names an answer
    // uses again and again (its items' and members' names) are checked once.
    void CheckLocalName(std::string_view localName);
    // The declaration, with a prefix already checked as an XML name (or
    // checked here, unless `prefixChecked`).
    void Declare(std::string_view prefix, std::string_view namespaceURI, bool prefixChecked);
    // ` prefix:local="value"`, the names checked by the caller (a prefix in
    // scope was checked where it was declared), the value escaped.
    void AppendAttributeText(std::string_view prefix, std::string_view localName, std::string_view value);
    void CloseStartTag();
    void Write(char c) { m_out.push_back(c); }
    void Write(std::string_view text) { m_out.append(text.data(), text.size()); }
    // A literal's length is known here, so that its copy needs no call.
    template <std::size_t N>
    void Write(const char (&literal)[N]) {
        m_out.append(literal, N - 1);
    }

    TextBuffer m_out;
    std::string m_generatedPrefixBase;
    PrefixNumbering m_numbering;
    // The counter's next number, and the number each namespace was given;
    // every generated prefix is declared at once, so the lookups that pick
    // one also record it. Kept in place, without allocating, for the few
    // namespaces a message has: beyond them a namespace takes a new number,
    // which still means no other namespace. Only the first m_countedCount
    // entries and m_countedNamesSize bytes are ever read, so the rest is left
    // unset: a writer that does not count pays nothing for them.
    struct Counted {
        std::size_t at, size;  // the namespace, in m_countedNames
        unsigned number;
    };
    static constexpr std::size_t kCountedNamespaces = 8;
    static constexpr std::size_t kCountedNameBytes = 256;
    mutable unsigned m_nextNumber = 1;
    mutable Counted m_counted[kCountedNamespaces];
    mutable std::size_t m_countedCount = 0;
    mutable char m_countedNames[kCountedNameBytes];
    mutable std::size_t m_countedNamesSize = 0;
    // Room in place for what an envelope needs, so that writing one
    // allocates nothing but its text.
    InPlaceStack<char, 512> m_names;
    InPlaceStack<Binding, 8> m_bindings;
    InPlaceStack<Element, 8> m_open;
    InPlaceStack<AttributeName, 4> m_attributes;  // of the open start tag
    // The last prefixes found for a namespace, by the binding that gave
    // them: most values of a message name the same few namespaces, and the
    // answer holds until the declarations in scope change.
    struct FoundPrefix {
        std::size_t version;
        std::size_t binding;
        bool allowDefault;
    };
    static constexpr std::size_t kFoundPrefixes = 4;
    FoundPrefix m_found[kFoundPrefixes] = {};
    std::size_t m_nextFound = 0;
    // The names CheckLocalName found to be names, kept in place.
    static constexpr std::size_t kCheckedNames = 8;
    static constexpr std::size_t kCheckedNameBytes = 24;
    struct KnownName {
        std::size_t size;
        char text[kCheckedNameBytes];
    };
    KnownName m_checked[kCheckedNames];
    std::size_t m_checkedCount = 0;
    std::size_t m_namesToCheckFirst = 16;  // before any is kept
    std::size_t m_nextChecked = 0;
    // Default namespace declarations in scope (xmlns="..." or xmlns=""):
    // while there are none, an element in no namespace has none to undo.
    std::size_t m_defaultDeclarations = 0;
    std::size_t m_scopeVersion = 1;
    std::size_t m_lastVersion = 1;  // the highest version given so far
    EndedDeclaration m_ended[kEndedDeclarations];
    std::size_t m_endedCount = 0;
    char m_endedText[kEndedTextBytes];
    bool m_tagOpen = false;
};

}  // namespace xml

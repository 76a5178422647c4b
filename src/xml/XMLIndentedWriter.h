// Writes a document straight to text in the indented form of
// Document::Write (one element per line, two blanks per level), for
// generators that know their document in order: descriptions and schemas,
// which hold elements and attributes only. The document element's own
// attributes and namespace declarations may come at any time before the end,
// since a generator learns the namespaces its root binds only as it goes; the
// document element is written last, before the rest.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "xml/CheckedName.h"
#include "xml/InPlaceStack.h"
#include "xml/XMLWriter.h"

namespace xml {

class IndentedWriter {
public:
    // `encoding` is named in the declaration (none when empty; its text must
    // outlive the writer); the document
    // element is `prefix:localName` (`localName` alone for an empty prefix).
    // Prefixes RootPrefixFor invents are `generatedPrefixBase` followed by
    // the lowest number from 1 whose prefix the root does not declare. The
    // texts of the names must outlive the writer.
    IndentedWriter(std::string_view encoding, CheckedName prefix, CheckedName localName,
                   std::string_view generatedPrefixBase);
    IndentedWriter(const IndentedWriter&) = delete;
    IndentedWriter& operator=(const IndentedWriter&) = delete;

    // The document element's attributes and declarations, written in the
    // order given. Each prefix is declared on it once (std::logic_error
    // otherwise); an empty prefix declares the default namespace. A
    // declared prefix that is not an XML name raises EDOMInvalidName.
    void RootAttribute(CheckedName localName, std::string_view value) { RootAttribute(localName, {value}); }
    void RootAttribute(CheckedName localName, std::initializer_list<std::string_view> parts);
    void DeclareOnRoot(std::string_view prefix, std::string_view namespaceURI);
    // The prefix of the first declaration on the document element bound to
    // `namespaceURI` ("" for the default namespace, and for an empty URI);
    // when there is none, a generated one, declared there now.
    std::string RootPrefixFor(std::string_view namespaceURI);

    // A child of the innermost open element (of the document element at
    // first). The names must outlive the element.
    void StartElement(CheckedName prefix, CheckedName localName);
    void StartElement(CheckedName localName) { StartElement(CheckedName::None(), localName); }
    // On the element started last, before anything is written inside it
    // (std::logic_error otherwise): ` prefix:localName="value"`, the value
    // escaped; a declaration as DeclareOnRoot's, without its bookkeeping.
    void Attribute(CheckedName prefix, CheckedName localName, std::string_view value);
    void Attribute(CheckedName localName, std::string_view value) { Attribute(CheckedName::None(), localName, value); }
    // An attribute whose value is `parts` one after the other (each escaped
    // by itself), so that a composed value needs no text of its own.
    void Attribute(CheckedName localName, std::initializer_list<std::string_view> parts);
    void DeclareNamespace(std::string_view prefix, std::string_view namespaceURI);
    // Ends the innermost open element (not the document element).
    void EndElement();

    // Ends the open elements and answers the document: the declaration, the
    // document element's start tag and everything written inside it, each
    // line ended by "\n". The writer is spent.
    std::string Finish();

private:
    struct Span {
        std::size_t at, size;
    };
    struct Declaration {
        Span prefix, uri;
    };
    struct Open {
        CheckedName prefix, localName;
    };

    std::string_view View(Span span) const noexcept { return {m_rootNames.data() + span.at, span.size}; }
    Span Keep(std::string_view text);
    bool RootDeclares(std::string_view prefix) const noexcept;
    void RequireOpenTag() const;

    std::string_view m_encoding;
    CheckedName m_rootPrefix, m_rootLocalName;
    std::string_view m_generatedPrefixBase;
    // The root's attributes as written, and what lies inside the root.
    TextBuffer m_rootTag;
    TextBuffer m_body;
    // The root's declarations, kept for RootPrefixFor: prefix and URI of
    // each, in m_rootNames.
    InPlaceStack<char, 512> m_rootNames;
    InPlaceStack<Declaration, 16> m_rootDeclarations;
    InPlaceStack<Open, 16> m_open;  // below the root
    bool m_tagOpen = false;         // the last start tag still takes attributes
};

}  // namespace xml

// Grows a tree from the events of a reader of XML text, under the caller's
// budgets. Both readers of the layer (the library parser and the strict
// reader of plain documents) feed it, so that a document yields the same
// tree, and the same budget failure at the same point, whichever reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xml/XMLDoc.h"
#include "xml/XMLParser.h"

namespace xml {

class TreeBuilder {
public:
    // `document` and `options` must outlive the builder.
    TreeBuilder(Document& document, const ParseOptions& options);
    TreeBuilder(const TreeBuilder&) = delete;
    TreeBuilder& operator=(const TreeBuilder&) = delete;

    // The input as the document keeps it (itself when `outlivesDocument`,
    // else a copy in the document's memory), for a reader that then reads
    // that and reports only strings that lie in it: they are kept as they
    // stand rather than copied again. At most once, before any event.
    std::string_view KeepInput(std::string_view bytes, bool outlivesDocument);

    // Events in document order. A start tag is reported as its namespace
    // declarations ("" prefix: the default namespace; "" URI: undeclared),
    // then the element with the number of its other attributes, then each
    // of those. The strings need only live until the next event, except
    // those of declarations, which must live until the element's start;
    // after KeepInput, they are not copied.
    // Each event raises the budget error it goes beyond, as soon as it does.
    void DeclareNamespace(std::string_view prefix, std::string_view uri);
    void StartElement(std::string_view namespaceURI, std::string_view localName, std::string_view prefix,
                      std::size_t attributeCount);
    void AddAttribute(std::string_view namespaceURI, std::string_view prefix, std::string_view localName,
                      std::string_view value);
    void EndElement();
    // Character data, in as many pieces as the reader likes: adjacent text
    // merges, and text that is only whitespace is dropped.
    void AppendText(std::string_view text);
    // A comment, or a processing instruction with its target.
    void AppendLeaf(NodeKind kind, std::string_view target, std::string_view value);

private:
    void FlushText();
    // `text` as the tree keeps it: as it stands when it lies in the kept
    // input, else copied into the document.
    std::string_view Keep(std::string_view text) { return m_inputKept ? text : m_document.m_arena.Copy(text); }
    // A namespace URI as the tree keeps it: a document names few, and
    // names them again and again, so a copy made already serves again.
    std::string_view KeepNamespace(std::string_view uri) {
        return m_inputKept || uri.empty() ? uri : CopyNamespace(uri);
    }
    std::string_view CopyNamespace(std::string_view uri);

    Document& m_document;
    const ParseOptions& m_options;
    ElementNode* m_current = nullptr;
    std::size_t m_depth = 0;
    std::size_t m_elementCount = 0, m_attributeCount = 0, m_namespaceCount = 0;
    bool m_inputKept = false;
    std::string_view m_namespaces[4];  // copies of the last URIs kept
    std::size_t m_nextNamespace = 0;
    // Text not yet in the tree: one piece as reported, or (once a second
    // piece comes) the pieces put together in m_textBuffer.
    std::string_view m_text;
    bool m_textBuffered = false;
    std::string m_textBuffer;
    struct Declaration {
        std::string_view prefix, uri;
    };
    std::vector<Declaration> m_declarations;
};

}  // namespace xml

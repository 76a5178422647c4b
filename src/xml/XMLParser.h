// Reading XML text into a tree (Document::Parse): the options that bound
// what a document may cost, and the failures the parser raises.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/Exception.h"
#include "base/Text.h"

namespace xml {

// A body that is not well-formed XML. The message is
// "<reason>\r\nLigne: <line>\r\n<first 40 characters of the error line>",
// given as UTF-8 (the reason and the source text are UTF-8).
class EDOMParseError : public base::Exception {
public:
    EDOMParseError(std::string reason, long long line, std::string sourceText);
    std::string_view ClassName() const noexcept override { return "EDOMParseError"; }
    const std::string& Reason() const noexcept { return m_reason; }
    long long Line() const noexcept { return m_line; }
    const std::string& SourceText() const noexcept { return m_sourceText; }

private:
    std::string m_reason;
    long long m_line;
    std::string m_sourceText;
};

// A document type declaration where the caller forbids one. Raised as soon
// as the declaration starts, before any entity is declared or expanded.
BASE_DECLARE_EXCEPTION(EDOMDoctypeForbidden, base::Exception);
// Elements nested deeper than the caller allows.
BASE_DECLARE_EXCEPTION(EDOMDepthExceeded, base::Exception);
// More elements, attributes or namespace declarations than the caller allows.
BASE_DECLARE_EXCEPTION(EDOMElementLimitExceeded, base::Exception);
BASE_DECLARE_EXCEPTION(EDOMAttributeLimitExceeded, base::Exception);
BASE_DECLARE_EXCEPTION(EDOMElementAttributeLimitExceeded, base::Exception);
BASE_DECLARE_EXCEPTION(EDOMNamespaceLimitExceeded, base::Exception);
// A single piece of markup (a start tag with all its attributes, a comment,
// an attribute value) longer than the caller allows.
BASE_DECLARE_EXCEPTION(EDOMMarkupLimitExceeded, base::Exception);

struct ParseOptions {
    // A document type declaration raises EDOMDoctypeForbidden as soon as it
    // starts, before anything in it is declared or expanded.
    bool ForbidDoctype = false;
    // Elements may nest this deep (the document element is level 1); one
    // level more raises EDOMDepthExceeded. 0: no limit.
    std::size_t MaxDepth = 0;
    // Budgets that keep the cost of a tree proportional to them rather than
    // to the input; 0: no limit. One more than allowed raises, as soon as it
    // is met, EDOMElementLimitExceeded (elements in the document),
    // EDOMAttributeLimitExceeded (attributes in the document, namespace
    // declarations not counted), EDOMElementAttributeLimitExceeded
    // (attributes on one element) or EDOMNamespaceLimitExceeded (namespace
    // declarations in the document).
    std::size_t MaxElements = 0;
    std::size_t MaxAttributes = 0;
    std::size_t MaxAttributesPerElement = 0;
    std::size_t MaxNamespaceDeclarations = 0;
    // The parser reads a start tag whole before reporting any of its
    // attributes, and its own cost grows with each one: a piece of markup
    // still unfinished this many bytes after its start raises
    // EDOMMarkupLimitExceeded before the parser takes it in. The input is fed
    // in 16 KiB slices and checked between them, so markup up to one slice
    // longer can pass. Text content is not markup and is not bounded here.
    // 0: no limit.
    std::size_t MaxMarkupBytes = 0;
    // The caller keeps the parsed bytes alive and unchanged for as long as
    // the document lives: the tree then points into them where the parser
    // changed nothing, rather than into a copy the document makes (which
    // costs a copy of the input, in time and in memory, for a request read
    // and dropped within its own call).
    bool InputOutlivesDocument = false;
};

}  // namespace xml

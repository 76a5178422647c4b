// The strict reader of plain documents: the ASCII envelopes SOAP clients
// send, read without the cost of setting up the library parser for each
// one. It takes only what it can verify whole, and leaves everything else
// (other encodings, references, comments, CDATA, DTDs, every error) to the
// library parser, so that what a document yields never depends on which of
// the two read it.
#pragma once

#include <memory>
#include <string_view>

#include "xml/XMLDoc.h"
#include "xml/XMLParser.h"

namespace xml {

// The tree of `bytes` when they are a plain document, built as the library
// parser would build it; null, with nothing kept, when they are anything
// else. A plain document is ASCII without control characters other than
// TAB and LF: an optional `<?xml version="1.0"?>` at the start (encoding
// UTF-8, US-ASCII, ISO-8859-1 or windows-1252, standalone optional), then
// one element tree of start, end and empty-element tags with names of the
// form NCName or NCName:NCName, quoted attributes without TAB, LF or
// references, namespace declarations, and text without references or
// "]]>", and at most whitespace around it. Raises the budget errors of
// `options` where the library parser would raise them.
std::unique_ptr<Document> ReadPlainDocument(std::string_view bytes, const ParseOptions& options);

}  // namespace xml

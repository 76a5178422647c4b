// Document::Parse: plain documents by the layer's own strict reader, every
// other one by the library parser, which also gives every error its text.
#include "xml/XMLParser.h"

#include <utility>

#include "xml/ExpatParser.h"
#include "xml/PlainDocumentReader.h"
#include "xml/XMLDoc.h"

namespace xml {

std::unique_ptr<Document> Document::Parse(std::string_view bytes, const ParseOptions& options) {
    if (std::unique_ptr<Document> document = ReadPlainDocument(bytes, options)) return document;
    return ParseWithExpat(bytes, options);
}

EDOMParseError::EDOMParseError(std::string reason, long long line, std::string sourceText)
    : base::Exception(base::Utf8Text{
          base::Format("%s%s%s: %d%s%s", {reason, "\r\n", "Ligne", std::to_string(line), "\r\n", sourceText})}),
      m_reason(std::move(reason)),
      m_line(line),
      m_sourceText(std::move(sourceText)) {}

}  // namespace xml

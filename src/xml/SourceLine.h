// The line of a document a parse error points at, as the error message
// shows it to whoever wrote the document.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace xml {

// The first 40 characters of the line of `bytes` holding `offset`, from its
// start, as UTF-8 (the characters as they were: a fault quotes them). The document's encoding is told by its byte-order
// mark or first bytes (UTF-16), else by `declaredEncoding` (the name in its
// XML declaration, empty for none: UTF-8).
std::string SourceLine(std::string_view bytes, std::size_t offset, std::string_view declaredEncoding);

}  // namespace xml

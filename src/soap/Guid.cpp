/*
 * Converts identities to and from text, leaving the format check to TryParse and turning its
 * nullopt into an exception.
 */
#include "soap/Guid.h"

#include "base/Exception.h"
#include "base/Text.h"

namespace soap {

Guid Guid::Parse(std::string_view text) {
    if (std::optional<Guid> guid = TryParse(text)) return *guid;
    throw base::EConvertError(base::Format(base::Utf8ToCp1252("'%s' n'est pas une valeur GUID correcte"), {text}));
}

std::string Guid::ToString() const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // 32 digits, 4 dashes and 2 braces.
    out.reserve(38);
    out += '{';
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        // Indexes count bytes, so a dash before byte 4 follows 8 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kHex[m_bytes[i] >> 4];
        out += kHex[m_bytes[i] & 0xF];
    }
    out += '}';
    return out;
}

}  // namespace soap

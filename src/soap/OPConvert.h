// Options of the SOAP envelope converter.
#pragma once

#include <cstdint>

namespace soap {

// Each option is one bit, so a set is built with | and one option tested with &. A test for
// several must compare with the whole mask, as IsDocumentLiteral does: soDocument (32) and
// soLiteralParams (4096) make 4128, and 32 alone is not enough.
enum TSOAPConvertOption : std::uint32_t {
    soSendUntyped = 1u << 0,
    soSendMultiRefObj = 1u << 1,
    soSendMultiRefArray = 1u << 2,
    soTryAllSchema = 1u << 3,
    soRootRefNodesToBody = 1u << 4,
    soDocument = 1u << 5,
    soReturnSuccessForFault = 1u << 6,
    soUTF8InHeader = 1u << 7,
    soDontSendEmptyNodes = 1u << 8,
    soCacheMimeResponse = 1u << 9,
    soDontClearOutBoundHeaders = 1u << 10,
    soCustomFaultAtDetailsNode = 1u << 11,
    soLiteralParams = 1u << 12,
    soUTF8EncodeXML = 1u << 13,
    soXXXXHdr = 1u << 14,
};
using TSOAPConvertOptions = std::uint32_t;

// The converter class's own default set.
inline constexpr TSOAPConvertOptions kDefaultConvertOptions =
    soSendMultiRefObj | soTryAllSchema | soRootRefNodesToBody | soCacheMimeResponse | soUTF8EncodeXML;

}  // namespace soap

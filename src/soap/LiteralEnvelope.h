// Document/literal (wrapped) envelopes: the request's Body holds one element
// named after the operation, in the interface's namespace, whose children
// are the parameters; the response's Body holds the operation's name
// followed by "Response", whose children are the var and out parameters and
// the result "return" (an array as one "return" per item). No encodingStyle,
// no xsi:type, no SOAP encoding declaration. The converter reads and writes
// these when its options hold both soDocument and soLiteralParams: document
// style, and the one "parameters" part written as it stands, with no rpc
// method element around it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/Exception.h"
#include "base/HeapBytes.h"
#include "soap/IntfInfo.h"
#include "soap/OPConvert.h"
#include "soap/OPToSOAPDomConv.h"

namespace soap {

inline constexpr TSOAPConvertOptions kDocumentLiteralOptions = soDocument | soLiteralParams;
inline constexpr bool IsDocumentLiteral(TSOAPConvertOptions options) noexcept {
    return (options & kDocumentLiteralOptions) == kDocumentLiteralOptions;
}

// The Body's content names no operation of the interface, or cannot be
// read into its parameters: the client's fault, and the Body could not be
// processed (its fault carries a detail).
BASE_DECLARE_EXCEPTION(ELiteralBodyError, ESOAPDomConvertError);

// Reads a document/literal request into the operation's index, its
// arguments and the header entries for this service that the interface
// declares (scalars only; an entry of another type is not understood here).
// Raises xml::EDOMParseError for a body that is not well-formed,
// ESOAPDomConvertError for an envelope that is not a SOAP 1.1 one with one
// Body holding one element, ERemotableException (fault code
// "MustUnderstand") for a mandatory header entry for this service that is
// not understood, ELiteralBodyError for a wrapper element that names no
// operation of the interface. The tree is parsed within `budgets`.
TRequestCall ReadLiteralRequest(std::string_view request, const TIntfMetaData& metaData, const RequestBudgets& budgets);

// The response envelope for the context's result and out parameters, as
// UTF-8, handed over where it was written. `methodIndex` must index
// metaData.Methods.
base::HeapBytes LiteralResponse(const TIntfMetaData& metaData, std::size_t methodIndex, const TInvContext& context);

}  // namespace soap

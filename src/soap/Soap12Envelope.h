// SOAP 1.2 envelopes: reading a request into a call and writing its answer,
// in rpc style with SOAP 1.2's encoding (the result named by rpc:result,
// references as enc:ref/enc:id, arrays sized by enc:arraySize), or in
// document style with the literal wrapper element, as on SOAP 1.1's literal
// endpoint. Faults are Soap12Fault.h's.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/HeapBytes.h"
#include "soap/IntfInfo.h"
#include "soap/OPToSOAPDomConv.h"

namespace soap {

// Reads a request sent as SOAP 1.2 and answers the index into
// metaData.Methods of the operation it names, its arguments in `context`;
// nullopt when the document element is a SOAP 1.1 Envelope, which is then
// answered as SOAP 1.1 answers it. Raises xml::EDOMParseError for a body
// that is not well-formed, ESOAPDomConvertError for a body over the request
// budgets, and ESoap12Fault for the rest: VersionMismatch (with the Upgrade
// block) for a document element that is no Envelope of either version,
// MustUnderstand (naming every block) for mandatory header blocks addressed
// to this node, DataEncodingUnknown for an encoding other than SOAP 1.2's,
// Sender (rpc:ProcedureNotPresent, rpc:BadArguments, enc:MissingID) for the
// other requests that cannot be called.
// The tree is parsed, and the values counted, within `budgets`.
std::optional<std::size_t> ReadSoap12Request(std::string_view request, const TIntfMetaData& metaData, bool rpcStyle,
                                             const RequestBudgets& budgets, TInvContext& context);

// The response envelope for the context's result and out parameters, as
// UTF-8, handed over where it was written. `methodIndex` must index
// metaData.Methods.
base::HeapBytes Soap12Response(const TIntfMetaData& metaData, std::size_t methodIndex, const TInvContext& context,
                               bool rpcStyle);

}  // namespace soap

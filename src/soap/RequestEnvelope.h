// Parsing a request body into a document within the request budgets, the
// first step of both the rpc and the document/literal readers.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "soap/IntfInfo.h"
#include "soap/OPToSOAPDomConv.h"
#include "xml/XMLDoc.h"

namespace soap {

// Parses a request body as it came, within the request budgets of the
// converter's header and the element and attribute budgets of `budgets`:
// xml::EDOMParseError for a body that is not well-formed,
// ESOAPDomConvertError for a document type declaration or a budget exceeded.
// The document points into `request`, which must outlive it (a request is
// read within its own call).
std::unique_ptr<xml::Document> ParseRequestEnvelope(std::string_view request, const RequestBudgets& budgets);

// A SOAP boolean attribute (mustUnderstand, xsi:nil): "1" or "true".
bool IsTrueFlag(std::string_view value) noexcept;

// Whether a header entry is addressed to this service: it names no actor,
// or the "next" one (every receiver). An entry for another actor is neither
// read nor a reason for a fault, whatever its mustUnderstand says.
bool IsForThisService(const xml::Node& entry) noexcept;

// The declaration among `headers` of an inbound entry of the entry's name
// and namespace, or nullptr.
const HeaderDeclaration* DeclaredHeaderOf(std::span<const HeaderDeclaration* const> headers,
                                          const xml::Node& entry) noexcept;

// An entry for this service that nothing understands: one that must be
// understood raises the MustUnderstand fault (ERemotableException); the
// others are ignored.
void CheckHeaderEntry(const xml::Node& entry);

}  // namespace soap

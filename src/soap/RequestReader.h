// Reading a request envelope into a call: which operation, and its
// arguments. The converter's reading side (TOPToSoapDomConvert::MsgToInvContext).
#pragma once

#include <memory>
#include <string_view>

#include "soap/IntfInfo.h"
#include "soap/OPConvert.h"
#include "xml/XMLDoc.h"

namespace soap {

// Parses a request body as it came, within the request budgets of the
// converter's header: xml::EDOMParseError for a body that is not
// well-formed, ESOAPDomConvertError for a document type declaration or a
// budget exceeded.
std::unique_ptr<xml::Document> ParseRequestEnvelope(std::string_view request);

// Parses `request` and fills `methodIndex` and `context` as
// TOPToSoapDomConvert::MsgToInvContext describes, raising the same faults.
void ReadRequest(std::string_view request, const TIntfMetaData& metaData, TSOAPConvertOptions options,
                 int& methodIndex, TInvContext& context);

}  // namespace soap

// Reading a request envelope into a call: which operation, and its
// arguments. The converter's reading side (TOPToSoapDomConvert::MsgToInvContext).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "soap/IntfInfo.h"
#include "soap/OPConvert.h"
#include "soap/OPToSOAPDomConv.h"
#include "xml/XMLDoc.h"

namespace soap {

// Parses `request` and answers the index into metaData.Methods of the
// operation it names (nullopt when it names none), filling `context` as
// TOPToSoapDomConvert::MsgToInvContext describes and raising the same faults.
// Inbound header entries would go into `headersIn`: no header class is
// registered in this program, so none does.
std::optional<std::size_t> ReadEnvelope(std::string_view request, const TIntfMetaData& metaData,
                                        TSOAPConvertOptions options, const RequestBudgets& budgets,
                                        TInvContext& context, THeaderList& headersIn);

}  // namespace soap

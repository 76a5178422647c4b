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

// Parses `request` into the call it asks for, as
// TOPToSoapDomConvert::MsgToInvContext describes, raising the same faults;
// the tree is parsed within `budgets`.
TRequestCall ReadEnvelope(std::string_view request, const TIntfMetaData& metaData, TSOAPConvertOptions options,
                          const RequestBudgets& budgets);

}  // namespace soap

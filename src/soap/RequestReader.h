// Reading a request envelope into a call: which operation, and its
// arguments. The converter's reading side (TOPToSoapDomConvert::MsgToInvContext).
#pragma once

#include <string_view>

#include "soap/IntfInfo.h"
#include "soap/OPConvert.h"

namespace soap {

// Parses `request` and fills `methodIndex` and `context` as
// TOPToSoapDomConvert::MsgToInvContext describes, raising the same faults.
void ReadRequest(std::string_view request, const TIntfMetaData& metaData, TSOAPConvertOptions options,
                 int& methodIndex, TInvContext& context);

}  // namespace soap

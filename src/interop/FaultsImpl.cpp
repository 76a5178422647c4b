#include "interop/FaultsImpl.h"

#include <string>

#include "base/Text.h"
#include "soap/InvokeRegistry.h"
#include "soap/Registration.h"

namespace {

// The fault's text names the operation that raised it; its data is in the
// detail.
std::string FaultText(std::string_view operation) {
    return base::Format("Erreur renvoyée par l'opération '%s'", {operation});
}

}  // namespace

const soap::ClassRecord& TSOAPFaultPortType::Record() {
    static const soap::ClassRecord record =
        soap::DescribeClass<TSOAPFaultPortType, SOAPFaultPortType>("TSOAPFaultPortType");
    return record;
}
void TSOAPFaultPortType::echoVersionMismatchFault() {}
void TSOAPFaultPortType::echoMustUnderstandFault() {}

const soap::ClassRecord& TSimpleRpcEncPortType::Record() {
    static const soap::ClassRecord record =
        soap::DescribeClass<TSimpleRpcEncPortType, SimpleRpcEncPortType>("TSimpleRpcEncPortType");
    return record;
}

void TSimpleRpcEncPortType::echoEmptyFault() { throw faults::kEmptyFault.Fault(FaultText("echoEmptyFault"), {}); }
void TSimpleRpcEncPortType::echoStringFault(const soap::WideString& param) {
    throw faults::kStringFault.Fault(FaultText("echoStringFault"), param);
}
void TSimpleRpcEncPortType::echoIntArrayFault(const faults::ArrayOfInt& param) {
    throw faults::kIntArrayFault.Fault(FaultText("echoIntArrayFault"), param);
}
void TSimpleRpcEncPortType::echoMultipleFaults1(std::int32_t whichFault, const soap::WideString& param1,
                                                const faults::ArrayOfFloat& param2) {
    const std::string text = FaultText("echoMultipleFaults1");
    if (whichFault == 2) throw faults::kStringFault.Fault(text, param1);
    if (whichFault == 3) throw faults::kFloatArrayFault.Fault(text, param2);
    throw faults::kEmptyFault.Fault(text, {});
}
void TSimpleRpcEncPortType::echoMultipleFaults2(std::int32_t whichFault, const soap::WideString& param1, float param2,
                                                const faults::ArrayOfString& param3) {
    const std::string text = FaultText("echoMultipleFaults2");
    if (whichFault == 2) throw faults::kStringFault.Fault(text, param1);
    if (whichFault == 3) throw faults::kStringArrayFault.Fault(text, param3);
    throw faults::kFloatFault.Fault(text, param2);
}
void TSimpleRpcEncPortType::echoMultipleFaults3(std::int32_t whichFault, const soap::WideString& param1,
                                                const soap::WideString& param2) {
    const std::string text = FaultText("echoMultipleFaults3");
    if (whichFault == 2) throw faults::kStringFault2.Fault(text, param2);
    throw faults::kStringFault1.Fault(text, param1);
}
void TSimpleRpcEncPortType::echoMultipleFaults4(std::int32_t whichFault, std::int32_t param1, faults::Enum param2) {
    const std::string text = FaultText("echoMultipleFaults4");
    if (whichFault == 2) throw faults::kEnumFault.Fault(text, param2);
    throw faults::kIntFault.Fault(text, param1);
}

const soap::ClassRecord& TComplexRpcEncPortType::Record() {
    static const soap::ClassRecord record =
        soap::DescribeClass<TComplexRpcEncPortType, ComplexRpcEncPortType>("TComplexRpcEncPortType");
    return record;
}

void TComplexRpcEncPortType::echoSOAPStructFault(const faults::SOAPStructFault& param) {
    throw faults::kSOAPStructFault.Fault(FaultText("echoSOAPStructFault"), param);
}
void TComplexRpcEncPortType::echoBaseStructFault(const faults::BaseStruct& param) {
    throw faults::kBaseStructFault.Fault(FaultText("echoBaseStructFault"), param);
}
void TComplexRpcEncPortType::echoExtendedStructFault(const faults::ExtendedStruct& param) {
    throw faults::kExtendedStructFault.Fault(FaultText("echoExtendedStructFault"), param);
}
void TComplexRpcEncPortType::echoMultipleFaults1(std::int32_t whichFault, const faults::SOAPStruct& param1,
                                                 const faults::BaseStruct& param2) {
    const std::string text = FaultText("echoMultipleFaults1");
    if (whichFault == 2) throw faults::kBaseStructFault.Fault(text, param2);
    throw faults::kSOAPStructFault.Fault(text, {param1});
}
void TComplexRpcEncPortType::echoMultipleFaults2(std::int32_t whichFault, const faults::BaseStruct& param1,
                                                 const faults::ExtendedStruct& param2,
                                                 const faults::MoreExtendedStruct& param3) {
    const std::string text = FaultText("echoMultipleFaults2");
    if (whichFault == 2) throw faults::kExtendedStructFault.Fault(text, param2);
    if (whichFault == 3) throw faults::kMoreExtendedStructFault.Fault(text, param3);
    throw faults::kBaseStructFault.Fault(text, param1);
}

void FaultsImplStartup() {
    soap::TInvokableClassRegistry& registry = soap::InvRegistry();
    registry.AddClassEntry(TSOAPFaultPortType::Record());
    registry.AddClassEntry(TSimpleRpcEncPortType::Record());
    registry.AddClassEntry(TComplexRpcEncPortType::Record());
}

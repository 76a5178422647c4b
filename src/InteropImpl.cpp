#include "InteropImpl.h"

#include "soap/InvokeRegistry.h"

const soap::TClassInfo ClassInfo_TInteropTestPortType{
    "TInteropTestPortType",
    &soap::ClassInfo_TInvokableClass,
    {IID_InteropTestPortType},
    []() -> soap::TInvokableClass* { return new TInteropTestPortType; },
};

std::string TInteropTestPortType::echoString(const std::string& inputString) { return inputString; }
std::vector<std::string> TInteropTestPortType::echoStringArray(const std::vector<std::string>& inputStringArray) {
    return inputStringArray;
}
std::int32_t TInteropTestPortType::echoInteger(std::int32_t inputInteger) { return inputInteger; }
std::vector<std::int32_t> TInteropTestPortType::echoIntegerArray(const std::vector<std::int32_t>& inputIntegerArray) {
    return inputIntegerArray;
}
float TInteropTestPortType::echoFloat(float inputFloat) { return inputFloat; }
std::vector<float> TInteropTestPortType::echoFloatArray(const std::vector<float>& inputFloatArray) {
    return inputFloatArray;
}
SOAPStruct TInteropTestPortType::echoStruct(const SOAPStruct& inputStruct) { return inputStruct; }
std::vector<SOAPStruct> TInteropTestPortType::echoStructArray(const std::vector<SOAPStruct>& inputStructArray) {
    return inputStructArray;
}
void TInteropTestPortType::echoVoid() {}
soap::TBase64Binary TInteropTestPortType::echoBase64(const soap::TBase64Binary& inputBase64) { return inputBase64; }
soap::TXSDateTime TInteropTestPortType::echoDate(const soap::TXSDateTime& inputDate) { return inputDate; }
soap::THexBinary TInteropTestPortType::echoHexBinary(const soap::THexBinary& inputHexBinary) { return inputHexBinary; }
soap::TXSDecimal TInteropTestPortType::echoDecimal(const soap::TXSDecimal& inputDecimal) { return inputDecimal; }
bool TInteropTestPortType::echoBoolean(bool inputBoolean) { return inputBoolean; }

void TInteropTestPortType::echoStructAsSimpleTypes(const SOAPStruct& inputStruct,
                                                   std::optional<std::string>& outputString,
                                                   std::optional<std::int32_t>& outputInteger,
                                                   std::optional<float>& outputFloat) {
    outputString = inputStruct.varString;
    outputInteger = inputStruct.varInt;
    outputFloat = inputStruct.varFloat;
}

SOAPStruct TInteropTestPortType::echoSimpleTypesAsStruct(const std::string& inputString, std::int32_t inputInteger,
                                                         float inputFloat) {
    return {inputString, inputInteger, inputFloat};
}

soap::TArray2D<std::string> TInteropTestPortType::echo2DStringArray(
    const soap::TArray2D<std::string>& input2DStringArray) {
    return input2DStringArray;
}
SOAPStructStruct TInteropTestPortType::echoNestedStruct(const SOAPStructStruct& inputStruct) { return inputStruct; }
SOAPArrayStruct TInteropTestPortType::echoNestedArray(const SOAPArrayStruct& inputStruct) { return inputStruct; }

void* TInteropTestPortType::GetInterface(const soap::TGUID& iid) {
    if (iid == IID_InteropTestPortType) return static_cast<InteropTestPortType*>(this);
    return TInvokableClass::GetInterface(iid);
}

const soap::TClassInfo& TInteropTestPortType::ClassType() const noexcept { return ClassInfo_TInteropTestPortType; }

void InteropImplStartup() { soap::InvRegistry().AddClassEntry(ClassInfo_TInteropTestPortType); }

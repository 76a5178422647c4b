#include "interop/InteropImpl.h"

#include "soap/CallContext.h"
#include "soap/InvokeRegistry.h"
#include "soap/Registration.h"

const soap::ClassRecord& TInteropTestPortType::Record() {
    static const soap::ClassRecord record =
        soap::DescribeClass<TInteropTestPortType, InteropTestPortType>("TInteropTestPortType");
    return record;
}

TInteropTestPortType::TInteropTestPortType(const soap::CallContext& call) {
    soap::CallHeaders* headers = call.Headers;
    if (!headers) return;
    if (std::optional<soap::WideString> text = headers->Get(kEchoMeStringRequest))
        headers->Set(kEchoMeStringResponse, std::move(*text));
    if (std::optional<SOAPStruct> value = headers->Get(kEchoMeStructRequest))
        headers->Set(kEchoMeStructResponse, std::move(*value));
}

soap::WideString TInteropTestPortType::echoString(const soap::WideString& inputString) { return inputString; }
ArrayOfstring TInteropTestPortType::echoStringArray(const ArrayOfstring& inputStringArray) { return inputStringArray; }
std::int32_t TInteropTestPortType::echoInteger(std::int32_t inputInteger) { return inputInteger; }
ArrayOfint TInteropTestPortType::echoIntegerArray(const ArrayOfint& inputIntegerArray) { return inputIntegerArray; }
float TInteropTestPortType::echoFloat(float inputFloat) { return inputFloat; }
ArrayOffloat TInteropTestPortType::echoFloatArray(const ArrayOffloat& inputFloatArray) { return inputFloatArray; }
SOAPStruct TInteropTestPortType::echoStruct(const SOAPStruct& inputStruct) { return inputStruct; }
ArrayOfSOAPStruct TInteropTestPortType::echoStructArray(const ArrayOfSOAPStruct& inputStructArray) {
    return inputStructArray;
}
void TInteropTestPortType::echoVoid() {}
soap::Base64Binary TInteropTestPortType::echoBase64(const soap::Base64Binary& inputBase64) { return inputBase64; }
soap::XSDateTime TInteropTestPortType::echoDate(const soap::XSDateTime& inputDate) { return inputDate; }
soap::HexBinary TInteropTestPortType::echoHexBinary(const soap::HexBinary& inputHexBinary) { return inputHexBinary; }
soap::XSDecimal TInteropTestPortType::echoDecimal(const soap::XSDecimal& inputDecimal) { return inputDecimal; }
bool TInteropTestPortType::echoBoolean(bool inputBoolean) { return inputBoolean; }

void TInteropTestPortType::echoStructAsSimpleTypes(const SOAPStruct& inputStruct,
                                                   std::optional<soap::WideString>& outputString,
                                                   std::optional<std::int32_t>& outputInteger,
                                                   std::optional<float>& outputFloat) {
    outputString = inputStruct.varString;
    outputInteger = inputStruct.varInt;
    outputFloat = inputStruct.varFloat;
}

SOAPStruct TInteropTestPortType::echoSimpleTypesAsStruct(const soap::WideString& inputString, std::int32_t inputInteger,
                                                         float inputFloat) {
    return {inputString, inputInteger, inputFloat};
}

ArrayOfString2D TInteropTestPortType::echo2DStringArray(const ArrayOfString2D& input2DStringArray) {
    return input2DStringArray;
}
SOAPStructStruct TInteropTestPortType::echoNestedStruct(const SOAPStructStruct& inputStruct) { return inputStruct; }
SOAPArrayStruct TInteropTestPortType::echoNestedArray(const SOAPArrayStruct& inputStruct) { return inputStruct; }

void InteropImplStartup() { soap::InvRegistry().AddClassEntry(TInteropTestPortType::Record()); }

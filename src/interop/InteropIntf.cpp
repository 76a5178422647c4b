#include "interop/InteropIntf.h"

#include "soap/InvokeRegistry.h"
#include "soap/Registration.h"

namespace {

constexpr std::string_view kUnit = kInteropUnit;

// The rows of the two-dimensional array have no name of their own: they
// make it an array of two dimensions, xsd:string[,].
const soap::TypeRecord kStringRowType{"ArrayOfString2DRow", soap::tkDynArray, &soap::kWideStringType, kUnit};

}  // namespace

const soap::TypeRecord kArrayOfstringType{"ArrayOfstring", soap::tkDynArray, &soap::kWideStringType, kUnit};
const soap::TypeRecord kArrayOfintType{"ArrayOfint", soap::tkDynArray, &soap::kIntegerType, kUnit};
const soap::TypeRecord kArrayOffloatType{"ArrayOffloat", soap::tkDynArray, &soap::kSingleType, kUnit};
const soap::TypeRecord kArrayOfString2DType{"ArrayOfString2D", soap::tkDynArray, &kStringRowType, kUnit};
const soap::TypeRecord kArrayOfSOAPStructType{"ArrayOfSOAPStruct", soap::tkDynArray,
                                              &soap::ValueTraits<SOAPStruct>::Type(), kUnit};

const soap::InterfaceDescription& InteropTestPortType::Description() {
    using I = InteropTestPortType;
    using soap::Operation;
    static const soap::InterfaceDescription description = soap::DescribeInterface<I>(
        "InteropTestPortType", kUnit, Operation("echoString", &I::echoString, "inputString"),
        Operation("echoStringArray", &I::echoStringArray, "inputStringArray"),
        Operation("echoInteger", &I::echoInteger, "inputInteger"),
        Operation("echoIntegerArray", &I::echoIntegerArray, "inputIntegerArray"),
        Operation("echoFloat", &I::echoFloat, "inputFloat"),
        Operation("echoFloatArray", &I::echoFloatArray, "inputFloatArray"),
        Operation("echoStruct", &I::echoStruct, "inputStruct"),
        Operation("echoStructArray", &I::echoStructArray, "inputStructArray"), Operation("echoVoid", &I::echoVoid),
        Operation("echoBase64", &I::echoBase64, "inputBase64"), Operation("echoDate", &I::echoDate, "inputDate"),
        Operation("echoHexBinary", &I::echoHexBinary, "inputHexBinary"),
        Operation("echoDecimal", &I::echoDecimal, "inputDecimal"),
        Operation("echoBoolean", &I::echoBoolean, "inputBoolean"),
        Operation("echoStructAsSimpleTypes", &I::echoStructAsSimpleTypes, "inputStruct", "outputString",
                  "outputInteger", "outputFloat"),
        Operation("echoSimpleTypesAsStruct", &I::echoSimpleTypesAsStruct, "inputString", "inputInteger", "inputFloat"),
        Operation("echo2DStringArray", &I::echo2DStringArray, "input2DStringArray"),
        Operation("echoNestedStruct", &I::echoNestedStruct, "inputStruct"),
        Operation("echoNestedArray", &I::echoNestedArray, "inputStruct"), soap::Header(kEchoMeStringRequest),
        soap::Header(kEchoMeStringResponse), soap::Header(kEchoMeStructRequest), soap::Header(kEchoMeStructResponse));
    return description;
}

void InteropIntfStartup() {
    soap::TRemotableTypeRegistry& types = soap::RemTypeRegistry();
    for (const soap::TypeRecord* type :
         {&kArrayOfstringType, &kArrayOfintType, &kArrayOffloatType, &soap::ValueTraits<SOAPStruct>::Type(),
          &kArrayOfSOAPStructType, &soap::ValueTraits<SOAPStructStruct>::Type(),
          &soap::ValueTraits<SOAPArrayStruct>::Type(), &kArrayOfString2DType})
        types.RegisterXSInfo(*type, kInteropTypesNamespace, type->Name);
    soap::TInvokableClassRegistry& registry = soap::InvRegistry();
    registry.AddInterfaceEntry(InteropTestPortType::Description(), kInteropNamespace);
    registry.SetRegisteredSoapAction(InteropTestPortType::Description(), kInteropNamespace);
}

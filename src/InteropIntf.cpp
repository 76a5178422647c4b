#include "InteropIntf.h"

#include "soap/InvokeRegistry.h"
#include "soap/MethodThunk.h"
#include "soap/ValueConversion.h"

using soap::pfConst;
using soap::pfOut;

namespace {

// The unit name shared by the type records and the interface description.
constexpr std::string_view kUnit = "InteropIntf";

const soap::TTypeInfo TypeInfo_ArrayOfstring{"ArrayOfstring", soap::tkDynArray, &soap::TypeInfo_WideString, kUnit};
const soap::TTypeInfo TypeInfo_ArrayOfint{"ArrayOfint", soap::tkDynArray, &soap::TypeInfo_Integer, kUnit};
const soap::TTypeInfo TypeInfo_ArrayOffloat{"ArrayOffloat", soap::tkDynArray, &soap::TypeInfo_Single, kUnit};
// The rows of the two-dimensional array have no name of their own: they
// make it an array of two dimensions, xsd:string[,].
const soap::TTypeInfo TypeInfo_StringRow{"ArrayOfString2DRow", soap::tkDynArray, &soap::TypeInfo_WideString, kUnit};
const soap::TTypeInfo TypeInfo_ArrayOfString2D{"ArrayOfString2D", soap::tkDynArray, &TypeInfo_StringRow, kUnit};

const soap::TMemberInfo kSOAPStructMembers[] = {
    {"varString", &soap::TypeInfo_WideString}, {"varInt", &soap::TypeInfo_Integer}, {"varFloat", &soap::TypeInfo_Single}};
const soap::TTypeInfo TypeInfo_SOAPStruct{"SOAPStruct", soap::tkClass, nullptr, kUnit, kSOAPStructMembers};
const soap::TTypeInfo TypeInfo_ArrayOfSOAPStruct{"ArrayOfSOAPStruct", soap::tkDynArray, &TypeInfo_SOAPStruct, kUnit};
const soap::TMemberInfo kSOAPStructStructMembers[] = {{"varString", &soap::TypeInfo_WideString},
                                                      {"varInt", &soap::TypeInfo_Integer},
                                                      {"varFloat", &soap::TypeInfo_Single},
                                                      {"varStruct", &TypeInfo_SOAPStruct}};
const soap::TTypeInfo TypeInfo_SOAPStructStruct{"SOAPStructStruct", soap::tkClass, nullptr, kUnit,
                                                kSOAPStructStructMembers};
const soap::TMemberInfo kSOAPArrayStructMembers[] = {{"varString", &soap::TypeInfo_WideString},
                                                     {"varInt", &soap::TypeInfo_Integer},
                                                     {"varFloat", &soap::TypeInfo_Single},
                                                     {"varArray", &TypeInfo_ArrayOfstring}};
const soap::TTypeInfo TypeInfo_SOAPArrayStruct{"SOAPArrayStruct", soap::tkClass, nullptr, kUnit,
                                               kSOAPArrayStructMembers};

using soap::CallMethod;
using I = InteropTestPortType;

}  // namespace

// The members in the order of each type record's Members.
soap::TValue ToValue(const SOAPStruct& value) {
    return soap::ObjectToValue(value, &SOAPStruct::varString, &SOAPStruct::varInt, &SOAPStruct::varFloat);
}
void FromValue(const soap::TValue& value, SOAPStruct& out) {
    soap::ObjectFromValue(value, out, &SOAPStruct::varString, &SOAPStruct::varInt, &SOAPStruct::varFloat);
}
soap::TValue ToValue(const SOAPStructStruct& value) {
    return soap::ObjectToValue(value, &SOAPStructStruct::varString, &SOAPStructStruct::varInt,
                               &SOAPStructStruct::varFloat, &SOAPStructStruct::varStruct);
}
void FromValue(const soap::TValue& value, SOAPStructStruct& out) {
    soap::ObjectFromValue(value, out, &SOAPStructStruct::varString, &SOAPStructStruct::varInt,
                          &SOAPStructStruct::varFloat, &SOAPStructStruct::varStruct);
}
soap::TValue ToValue(const SOAPArrayStruct& value) {
    return soap::ObjectToValue(value, &SOAPArrayStruct::varString, &SOAPArrayStruct::varInt,
                               &SOAPArrayStruct::varFloat, &SOAPArrayStruct::varArray);
}
void FromValue(const soap::TValue& value, SOAPArrayStruct& out) {
    soap::ObjectFromValue(value, out, &SOAPArrayStruct::varString, &SOAPArrayStruct::varInt,
                          &SOAPArrayStruct::varFloat, &SOAPArrayStruct::varArray);
}

const soap::TIntfTypeInfo TypeInfo_InteropTestPortType{
    "InteropTestPortType",
    kUnit,
    IID_InteropTestPortType,
    nullptr,
    {
        {"echoString", 0, soap::ccStdCall, {{"inputString", pfConst, &soap::TypeInfo_WideString}},
         &soap::TypeInfo_WideString, CallMethod<&I::echoString>},
        {"echoStringArray", 1, soap::ccStdCall, {{"inputStringArray", pfConst, &TypeInfo_ArrayOfstring}},
         &TypeInfo_ArrayOfstring, CallMethod<&I::echoStringArray>},
        {"echoInteger", 2, soap::ccStdCall, {{"inputInteger", 0, &soap::TypeInfo_Integer}}, &soap::TypeInfo_Integer,
         CallMethod<&I::echoInteger>},
        {"echoIntegerArray", 3, soap::ccStdCall, {{"inputIntegerArray", pfConst, &TypeInfo_ArrayOfint}},
         &TypeInfo_ArrayOfint, CallMethod<&I::echoIntegerArray>},
        {"echoFloat", 4, soap::ccStdCall, {{"inputFloat", 0, &soap::TypeInfo_Single}}, &soap::TypeInfo_Single,
         CallMethod<&I::echoFloat>},
        {"echoFloatArray", 5, soap::ccStdCall, {{"inputFloatArray", pfConst, &TypeInfo_ArrayOffloat}},
         &TypeInfo_ArrayOffloat, CallMethod<&I::echoFloatArray>},
        {"echoStruct", 6, soap::ccStdCall, {{"inputStruct", pfConst, &TypeInfo_SOAPStruct}}, &TypeInfo_SOAPStruct,
         CallMethod<&I::echoStruct>},
        {"echoStructArray", 7, soap::ccStdCall, {{"inputStructArray", pfConst, &TypeInfo_ArrayOfSOAPStruct}},
         &TypeInfo_ArrayOfSOAPStruct, CallMethod<&I::echoStructArray>},
        {"echoVoid", 8, soap::ccStdCall, {}, nullptr, CallMethod<&I::echoVoid>},
        {"echoBase64", 9, soap::ccStdCall, {{"inputBase64", pfConst, &soap::TypeInfo_TBase64Binary}},
         &soap::TypeInfo_TBase64Binary, CallMethod<&I::echoBase64>},
        {"echoDate", 10, soap::ccStdCall, {{"inputDate", pfConst, &soap::TypeInfo_TXSDateTime}},
         &soap::TypeInfo_TXSDateTime, CallMethod<&I::echoDate>},
        {"echoHexBinary", 11, soap::ccStdCall, {{"inputHexBinary", pfConst, &soap::TypeInfo_THexBinary}},
         &soap::TypeInfo_THexBinary, CallMethod<&I::echoHexBinary>},
        {"echoDecimal", 12, soap::ccStdCall, {{"inputDecimal", pfConst, &soap::TypeInfo_TXSDecimal}},
         &soap::TypeInfo_TXSDecimal, CallMethod<&I::echoDecimal>},
        {"echoBoolean", 13, soap::ccStdCall, {{"inputBoolean", 0, &soap::TypeInfo_Boolean}}, &soap::TypeInfo_Boolean,
         CallMethod<&I::echoBoolean>},
        {"echoStructAsSimpleTypes", 14, soap::ccStdCall,
         {{"inputStruct", pfConst, &TypeInfo_SOAPStruct},
          {"outputString", pfOut, &soap::TypeInfo_WideString},
          {"outputInteger", pfOut, &soap::TypeInfo_Integer},
          {"outputFloat", pfOut, &soap::TypeInfo_Single}},
         nullptr, CallMethod<&I::echoStructAsSimpleTypes>},
        {"echoSimpleTypesAsStruct", 15, soap::ccStdCall,
         {{"inputString", pfConst, &soap::TypeInfo_WideString},
          {"inputInteger", 0, &soap::TypeInfo_Integer},
          {"inputFloat", 0, &soap::TypeInfo_Single}},
         &TypeInfo_SOAPStruct, CallMethod<&I::echoSimpleTypesAsStruct>},
        {"echo2DStringArray", 16, soap::ccStdCall, {{"input2DStringArray", pfConst, &TypeInfo_ArrayOfString2D}},
         &TypeInfo_ArrayOfString2D, CallMethod<&I::echo2DStringArray>},
        {"echoNestedStruct", 17, soap::ccStdCall, {{"inputStruct", pfConst, &TypeInfo_SOAPStructStruct}},
         &TypeInfo_SOAPStructStruct, CallMethod<&I::echoNestedStruct>},
        {"echoNestedArray", 18, soap::ccStdCall, {{"inputStruct", pfConst, &TypeInfo_SOAPArrayStruct}},
         &TypeInfo_SOAPArrayStruct, CallMethod<&I::echoNestedArray>},
    },
};

void InteropIntfStartup() {
    soap::RegisterXSValueTypes();
    soap::TRemotableTypeRegistry& types = soap::RemTypeRegistry();
    for (const soap::TTypeInfo* type : {&TypeInfo_ArrayOfstring, &TypeInfo_ArrayOfint, &TypeInfo_ArrayOffloat,
                                        &TypeInfo_SOAPStruct, &TypeInfo_ArrayOfSOAPStruct, &TypeInfo_SOAPStructStruct,
                                        &TypeInfo_SOAPArrayStruct, &TypeInfo_ArrayOfString2D})
        types.RegisterXSInfo(*type, kInteropTypesNamespace, type->Name);
    soap::TInvokableClassRegistry& registry = soap::InvRegistry();
    registry.AddInterfaceEntry(TypeInfo_InteropTestPortType, kInteropNamespace);
    registry.SetRegisteredSoapAction(TypeInfo_InteropTestPortType, kInteropNamespace);
}

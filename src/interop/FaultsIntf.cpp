#include "interop/FaultsIntf.h"

#include "soap/InvokeRegistry.h"
#include "soap/Registration.h"

namespace faults {

namespace {

constexpr std::string_view kUnit = kFaultsUnit;

const std::string_view kEnumValues[] = {"1", "2"};
}  // namespace

const soap::TypeRecord kArrayOfStringType{"ArrayOfString", soap::tkDynArray, &soap::kWideStringType, kUnit};
const soap::TypeRecord kArrayOfIntType{"ArrayOfInt", soap::tkDynArray, &soap::kIntegerType, kUnit};
const soap::TypeRecord kArrayOfFloatType{"ArrayOfFloat", soap::tkDynArray, &soap::kSingleType, kUnit};
const soap::TypeRecord kEnumType{
    "Enum", soap::tkEnumeration, nullptr, kUnit, {}, soap::LexicalForm::Int, &soap::kIntegerType, kEnumValues};

}  // namespace faults

const soap::InterfaceDescription& SOAPFaultPortType::Description() {
    using I = SOAPFaultPortType;
    using soap::Operation;
    static const soap::InterfaceDescription description = soap::DescribeInterface<I>(
        "SOAPFaultPortType", faults::kUnit, Operation("echoVersionMismatchFault", &I::echoVersionMismatchFault),
        Operation("echoMustUnderstandFault", &I::echoMustUnderstandFault));
    return description;
}

const soap::InterfaceDescription& SimpleRpcEncPortType::Description() {
    using I = SimpleRpcEncPortType;
    using soap::Operation;
    using namespace faults;
    static const soap::InterfaceDescription description = soap::DescribeInterface<I>(
        "SimpleRpcEncPortType", kUnit, Operation("echoEmptyFault", &I::echoEmptyFault).Throws(kEmptyFault),
        Operation("echoStringFault", &I::echoStringFault, "param").Throws(kStringFault),
        Operation("echoIntArrayFault", &I::echoIntArrayFault, "param").Throws(kIntArrayFault),
        Operation("echoMultipleFaults1", &I::echoMultipleFaults1, "whichFault", "param1", "param2")
            .Throws(kEmptyFault, kStringFault, kFloatArrayFault),
        Operation("echoMultipleFaults2", &I::echoMultipleFaults2, "whichFault", "param1", "param2", "param3")
            .Throws(kFloatFault, kStringFault, kStringArrayFault),
        Operation("echoMultipleFaults3", &I::echoMultipleFaults3, "whichFault", "param1", "param2")
            .Throws(kStringFault1, kStringFault2),
        Operation("echoMultipleFaults4", &I::echoMultipleFaults4, "whichFault", "param1", "param2")
            .Throws(kIntFault, kEnumFault));
    return description;
}

const soap::InterfaceDescription& ComplexRpcEncPortType::Description() {
    using I = ComplexRpcEncPortType;
    using soap::Operation;
    using namespace faults;
    static const soap::InterfaceDescription description = soap::DescribeInterface<I>(
        "ComplexRpcEncPortType", kUnit,
        Operation("echoSOAPStructFault", &I::echoSOAPStructFault, "param").Throws(kSOAPStructFault),
        Operation("echoBaseStructFault", &I::echoBaseStructFault, "param").Throws(kBaseStructFault),
        Operation("echoExtendedStructFault", &I::echoExtendedStructFault, "param").Throws(kExtendedStructFault),
        Operation("echoMultipleFaults1", &I::echoMultipleFaults1, "whichFault", "param1", "param2")
            .Throws(kSOAPStructFault, kBaseStructFault),
        Operation("echoMultipleFaults2", &I::echoMultipleFaults2, "whichFault", "param1", "param2", "param3")
            .Throws(kBaseStructFault, kExtendedStructFault, kMoreExtendedStructFault));
    return description;
}

void FaultsIntfStartup() {
    using namespace faults;
    soap::TRemotableTypeRegistry& types = soap::RemTypeRegistry();
    for (const soap::TypeRecord* type :
         {&kArrayOfStringType, &kArrayOfIntType, &kArrayOfFloatType, &soap::ValueTraits<EmptyFault>::Type(), &kEnumType,
          &soap::ValueTraits<faults::SOAPStruct>::Type(), &soap::ValueTraits<SOAPStructFault>::Type(),
          &soap::ValueTraits<BaseStruct>::Type(), &soap::ValueTraits<ExtendedStruct>::Type(),
          &soap::ValueTraits<MoreExtendedStruct>::Type()})
        types.RegisterXSInfo(*type, kFaultsTypesNamespace, type->Name);
    soap::TInvokableClassRegistry& registry = soap::InvRegistry();
    for (const soap::InterfaceDescription* description :
         {&SOAPFaultPortType::Description(), &SimpleRpcEncPortType::Description(),
          &ComplexRpcEncPortType::Description()}) {
        registry.AddInterfaceEntry(*description, kFaultsNamespace);
        registry.SetRegisteredSoapAction(*description, "");
    }
}

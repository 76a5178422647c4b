// The contracts of the interoperability suite's fault group: three rpc
// port types whose every operation answers with a declared fault carrying
// what it was sent (SimpleRpcEncPortType, ComplexRpcEncPortType), or with
// the fault a malformed request earns (SOAPFaultPortType). Each has its own
// endpoint, /soap/<name>, and WSDL document, /wsdl/<name>.
#pragma once

#include <cstdint>
#include <string_view>

#include "soap/DeclaredFault.h"
#include "soap/IntfInfo.h"
#include "soap/StructDeclaration.h"
#include "soap/WideString.h"
#include "soap/XSValueTraits.h"

// The group's namespaces: of the operations and the faults' elements, and of
// its types.
inline constexpr std::string_view kFaultsNamespace = "http://soapinterop.org/wsdl";
inline constexpr std::string_view kFaultsTypesNamespace = "http://soapinterop.org/types";

namespace faults {

inline constexpr std::string_view kFaultsUnit = "FaultsIntf";

// The records of the group's arrays and enumeration; its structs declare
// themselves. All are registered under kFaultsTypesNamespace by the unit's
// start-up step.
extern const soap::TypeRecord kArrayOfStringType;
extern const soap::TypeRecord kArrayOfIntType;
extern const soap::TypeRecord kArrayOfFloatType;
extern const soap::TypeRecord kEnumType;

using ArrayOfString = soap::NamedArray<soap::WideString, kArrayOfStringType>;
using ArrayOfInt = soap::NamedArray<std::int32_t, kArrayOfIntType>;
using ArrayOfFloat = soap::NamedArray<float, kArrayOfFloatType>;

// A struct without members.
struct EmptyFault {
    bool operator==(const EmptyFault&) const = default;
    static constexpr auto Declaration() { return soap::Struct<EmptyFault>("EmptyFault", kFaultsUnit); }
};

// xsd:int restricted to 1 and 2.
enum class Enum : std::int32_t { One = 1, Two = 2 };

struct SOAPStruct {
    soap::WideString varString;
    std::int32_t varInt = 0;
    float varFloat = 0;
    bool operator==(const SOAPStruct&) const = default;
    static constexpr auto Declaration() {
        return soap::Struct<SOAPStruct>("SOAPStruct", kFaultsUnit, soap::Member("varString", &SOAPStruct::varString),
                                        soap::Member("varInt", &SOAPStruct::varInt),
                                        soap::Member("varFloat", &SOAPStruct::varFloat));
    }
};

struct SOAPStructFault {
    SOAPStruct soapStruct;
    bool operator==(const SOAPStructFault&) const = default;
    static constexpr auto Declaration() {
        return soap::Struct<SOAPStructFault>("SOAPStructFault", kFaultsUnit,
                                             soap::Member("soapStruct", &SOAPStructFault::soapStruct));
    }
};

// Two levels of inheritance: each derived struct carries its base's members
// first.
struct BaseStruct {
    float floatMessage = 0;
    std::int16_t shortMessage = 0;
    bool operator==(const BaseStruct&) const = default;
    static constexpr auto Declaration() {
        return soap::Struct<BaseStruct>("BaseStruct", kFaultsUnit,
                                        soap::Member("floatMessage", &BaseStruct::floatMessage),
                                        soap::Member("shortMessage", &BaseStruct::shortMessage));
    }
};
struct ExtendedStruct : BaseStruct {
    soap::WideString stringMessage;
    std::int32_t intMessage = 0;
    std::int32_t anotherIntMessage = 0;
    bool operator==(const ExtendedStruct&) const = default;
    static constexpr auto Declaration() {
        return soap::Struct<ExtendedStruct>("ExtendedStruct", kFaultsUnit, soap::Extends<BaseStruct>(),
                                            soap::Member("stringMessage", &ExtendedStruct::stringMessage),
                                            soap::Member("intMessage", &ExtendedStruct::intMessage),
                                            soap::Member("anotherIntMessage", &ExtendedStruct::anotherIntMessage));
    }
};
struct MoreExtendedStruct : ExtendedStruct {
    bool booleanMessage = false;
    bool operator==(const MoreExtendedStruct&) const = default;
    static constexpr auto Declaration() {
        return soap::Struct<MoreExtendedStruct>("MoreExtendedStruct", kFaultsUnit, soap::Extends<ExtendedStruct>(),
                                                soap::Member("booleanMessage", &MoreExtendedStruct::booleanMessage));
    }
};

}  // namespace faults

template <>
struct soap::ValueTraits<faults::Enum> : soap::EnumTraits<faults::Enum, faults::kEnumType> {};

namespace faults {

// The faults, each named after the part its message carries, in the
// operations' namespace (the two string faults of echoMultipleFaults3 apart
// by their namespaces).
inline const soap::FaultOf<EmptyFault> kEmptyFault{"EmptyFault", "part1", kFaultsNamespace};
inline const soap::FaultOf<soap::WideString> kStringFault{"StringFault", "part2", kFaultsNamespace};
inline const soap::FaultOf<std::int32_t> kIntFault{"IntFault", "part3", kFaultsNamespace};
inline const soap::FaultOf<float> kFloatFault{"FloatFault", "part4", kFaultsNamespace};
inline const soap::FaultOf<ArrayOfInt> kIntArrayFault{"IntArrayFault", "part5", kFaultsNamespace};
inline const soap::FaultOf<ArrayOfString> kStringArrayFault{"StringArrayFault", "part6", kFaultsNamespace};
inline const soap::FaultOf<ArrayOfFloat> kFloatArrayFault{"FloatArrayFault", "part7", kFaultsNamespace};
inline const soap::FaultOf<Enum> kEnumFault{"EnumFault", "part9", kFaultsNamespace};
inline const soap::FaultOf<soap::WideString> kStringFault1{"StringFault1", "part2",
                                                           "http://soapinterop.org/wsdl/fault1"};
inline const soap::FaultOf<soap::WideString> kStringFault2{"StringFault2", "part2",
                                                           "http://soapinterop.org/wsdl/fault2"};

inline const soap::FaultOf<SOAPStructFault> kSOAPStructFault{"SOAPStructFault", "part1", kFaultsNamespace};
inline const soap::FaultOf<BaseStruct> kBaseStructFault{"BaseStructFault", "part2", kFaultsNamespace};
inline const soap::FaultOf<ExtendedStruct> kExtendedStructFault{"ExtendedStructFault", "part3", kFaultsNamespace};
inline const soap::FaultOf<MoreExtendedStruct> kMoreExtendedStructFault{"MoreExtendedStructFault", "part4",
                                                                        kFaultsNamespace};

}  // namespace faults

// Answered with the faults that a wrong envelope namespace and a mandatory
// header entry nobody understands earn, before either operation is called.
class SOAPFaultPortType : public soap::IInvokable {
public:
    static constexpr soap::Guid kGuid = soap::Guid::FromText("{7A0E2C41-5D3B-4F86-9B17-2C64E8A1D301}");
    static const soap::InterfaceDescription& Description();
    virtual void echoVersionMismatchFault() = 0;
    virtual void echoMustUnderstandFault() = 0;

protected:
    ~SOAPFaultPortType() = default;
};

class SimpleRpcEncPortType : public soap::IInvokable {
public:
    static constexpr soap::Guid kGuid = soap::Guid::FromText("{7A0E2C41-5D3B-4F86-9B17-2C64E8A1D302}");
    static const soap::InterfaceDescription& Description();
    virtual void echoEmptyFault() = 0;
    virtual void echoStringFault(const soap::WideString& param) = 0;
    virtual void echoIntArrayFault(const faults::ArrayOfInt& param) = 0;
    virtual void echoMultipleFaults1(std::int32_t whichFault, const soap::WideString& param1,
                                     const faults::ArrayOfFloat& param2) = 0;
    virtual void echoMultipleFaults2(std::int32_t whichFault, const soap::WideString& param1, float param2,
                                     const faults::ArrayOfString& param3) = 0;
    virtual void echoMultipleFaults3(std::int32_t whichFault, const soap::WideString& param1,
                                     const soap::WideString& param2) = 0;
    virtual void echoMultipleFaults4(std::int32_t whichFault, std::int32_t param1, faults::Enum param2) = 0;

protected:
    ~SimpleRpcEncPortType() = default;
};

class ComplexRpcEncPortType : public soap::IInvokable {
public:
    static constexpr soap::Guid kGuid = soap::Guid::FromText("{7A0E2C41-5D3B-4F86-9B17-2C64E8A1D303}");
    static const soap::InterfaceDescription& Description();
    virtual void echoSOAPStructFault(const faults::SOAPStructFault& param) = 0;
    virtual void echoBaseStructFault(const faults::BaseStruct& param) = 0;
    virtual void echoExtendedStructFault(const faults::ExtendedStruct& param) = 0;
    virtual void echoMultipleFaults1(std::int32_t whichFault, const faults::SOAPStruct& param1,
                                     const faults::BaseStruct& param2) = 0;
    virtual void echoMultipleFaults2(std::int32_t whichFault, const faults::BaseStruct& param1,
                                     const faults::ExtendedStruct& param2,
                                     const faults::MoreExtendedStruct& param3) = 0;

protected:
    ~ComplexRpcEncPortType() = default;
};

// The unit's start-up step: registers the group's types and records the
// three contracts in the invocation registry.
void FaultsIntfStartup();

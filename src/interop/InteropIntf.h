// The contract InteropTestPortType: the interoperability suite's echo
// operations (its Base and Group B lists), each answering with what it was
// sent, over every value type of the SOAP encoding.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "soap/IntfInfo.h"
#include "soap/SOAPHeaders.h"
#include "soap/StructDeclaration.h"
#include "soap/WideString.h"
#include "soap/XSValueTraits.h"
#include "soap/XSValueTypes.h"

// The records of the suite's arrays, registered under kInteropTypesNamespace
// with its structs by the unit's start-up step.
extern const soap::TypeRecord kArrayOfstringType;
extern const soap::TypeRecord kArrayOfintType;
extern const soap::TypeRecord kArrayOffloatType;
extern const soap::TypeRecord kArrayOfString2DType;
extern const soap::TypeRecord kArrayOfSOAPStructType;

using ArrayOfstring = soap::NamedArray<soap::WideString, kArrayOfstringType>;
using ArrayOfint = soap::NamedArray<std::int32_t, kArrayOfintType>;
using ArrayOffloat = soap::NamedArray<float, kArrayOffloatType>;
using ArrayOfString2D = soap::NamedArray2D<soap::WideString, kArrayOfString2DType>;

// The unit the suite's types are declared in.
inline constexpr std::string_view kInteropUnit = "InteropIntf";

// The suite's classes. Members are optional because a peer may send any of
// them as nil, and an echo answers nil with nil.
struct SOAPStruct {
    std::optional<soap::WideString> varString;
    std::optional<std::int32_t> varInt;
    std::optional<float> varFloat;
    bool operator==(const SOAPStruct&) const = default;
    static constexpr auto Declaration() {
        return soap::Struct<SOAPStruct>("SOAPStruct", kInteropUnit, soap::Member("varString", &SOAPStruct::varString),
                                        soap::Member("varInt", &SOAPStruct::varInt),
                                        soap::Member("varFloat", &SOAPStruct::varFloat));
    }
};
using ArrayOfSOAPStruct = soap::NamedArray<SOAPStruct, kArrayOfSOAPStructType>;

struct SOAPStructStruct {
    std::optional<soap::WideString> varString;
    std::optional<std::int32_t> varInt;
    std::optional<float> varFloat;
    std::optional<SOAPStruct> varStruct;
    bool operator==(const SOAPStructStruct&) const = default;
    static constexpr auto Declaration() {
        return soap::Struct<SOAPStructStruct>(
            "SOAPStructStruct", kInteropUnit, soap::Member("varString", &SOAPStructStruct::varString),
            soap::Member("varInt", &SOAPStructStruct::varInt), soap::Member("varFloat", &SOAPStructStruct::varFloat),
            soap::Member("varStruct", &SOAPStructStruct::varStruct));
    }
};

struct SOAPArrayStruct {
    std::optional<soap::WideString> varString;
    std::optional<std::int32_t> varInt;
    std::optional<float> varFloat;
    std::optional<ArrayOfstring> varArray;
    bool operator==(const SOAPArrayStruct&) const = default;
    static constexpr auto Declaration() {
        return soap::Struct<SOAPArrayStruct>(
            "SOAPArrayStruct", kInteropUnit, soap::Member("varString", &SOAPArrayStruct::varString),
            soap::Member("varInt", &SOAPArrayStruct::varInt), soap::Member("varFloat", &SOAPArrayStruct::varFloat),
            soap::Member("varArray", &SOAPArrayStruct::varArray));
    }
};

// The suite's header entries (its header group), understood with every
// operation of InteropTestPortType: a string or a struct sent in, the same
// sent back in the answer's Header. Any other entry is not understood.
inline constexpr std::string_view kEchoHeaderNamespace = "http://soapinterop.org/echoheader/";
inline const soap::HeaderOf<soap::WideString, soap::HeaderDirection::In> kEchoMeStringRequest{"echoMeStringRequest",
                                                                                              kEchoHeaderNamespace};
inline const soap::HeaderOf<soap::WideString, soap::HeaderDirection::Out> kEchoMeStringResponse{"echoMeStringResponse",
                                                                                                kEchoHeaderNamespace};
inline const soap::HeaderOf<SOAPStruct, soap::HeaderDirection::In> kEchoMeStructRequest{"echoMeStructRequest",
                                                                                        kEchoHeaderNamespace};
inline const soap::HeaderOf<SOAPStruct, soap::HeaderDirection::Out> kEchoMeStructResponse{"echoMeStructResponse",
                                                                                          kEchoHeaderNamespace};

class InteropTestPortType : public soap::IInvokable {
public:
    static constexpr soap::Guid kGuid = soap::Guid::FromText("{4F3A9C21-8B7E-4D15-A26C-19E05B73C84D}");
    // The type description, the registry's key for the contract.
    static const soap::InterfaceDescription& Description();

    virtual soap::WideString echoString(const soap::WideString& inputString) = 0;
    virtual ArrayOfstring echoStringArray(const ArrayOfstring& inputStringArray) = 0;
    virtual std::int32_t echoInteger(std::int32_t inputInteger) = 0;
    virtual ArrayOfint echoIntegerArray(const ArrayOfint& inputIntegerArray) = 0;
    virtual float echoFloat(float inputFloat) = 0;
    virtual ArrayOffloat echoFloatArray(const ArrayOffloat& inputFloatArray) = 0;
    virtual SOAPStruct echoStruct(const SOAPStruct& inputStruct) = 0;
    virtual ArrayOfSOAPStruct echoStructArray(const ArrayOfSOAPStruct& inputStructArray) = 0;
    virtual void echoVoid() = 0;
    virtual soap::Base64Binary echoBase64(const soap::Base64Binary& inputBase64) = 0;
    virtual soap::XSDateTime echoDate(const soap::XSDateTime& inputDate) = 0;
    virtual soap::HexBinary echoHexBinary(const soap::HexBinary& inputHexBinary) = 0;
    virtual soap::XSDecimal echoDecimal(const soap::XSDecimal& inputDecimal) = 0;
    virtual bool echoBoolean(bool inputBoolean) = 0;

    virtual void echoStructAsSimpleTypes(const SOAPStruct& inputStruct, std::optional<soap::WideString>& outputString,
                                         std::optional<std::int32_t>& outputInteger,
                                         std::optional<float>& outputFloat) = 0;
    virtual SOAPStruct echoSimpleTypesAsStruct(const soap::WideString& inputString, std::int32_t inputInteger,
                                               float inputFloat) = 0;
    virtual ArrayOfString2D echo2DStringArray(const ArrayOfString2D& input2DStringArray) = 0;
    virtual SOAPStructStruct echoNestedStruct(const SOAPStructStruct& inputStruct) = 0;
    virtual SOAPArrayStruct echoNestedArray(const SOAPArrayStruct& inputStruct) = 0;

protected:
    ~InteropTestPortType() = default;
};

// The suite's namespaces: of the operations (also every operation's
// SOAPAction), and of its types.
inline constexpr std::string_view kInteropNamespace = "http://soapinterop.org/";
inline constexpr std::string_view kInteropTypesNamespace = "http://soapinterop.org/xsd";

// The unit's start-up step: registers the suite's types and records the
// contract in the invocation registry.
void InteropIntfStartup();

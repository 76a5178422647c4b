// The contract InteropTestPortType: the interoperability suite's echo
// operations (its Base and Group B lists), each answering with what it was
// sent, over every value type of the SOAP encoding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "soap/IntfInfo.h"
#include "soap/XSValueTypes.h"

// The suite's classes. Members are optional because a peer may send any of
// them as nil, and an echo answers nil with nil.
struct SOAPStruct {
    std::optional<std::string> varString;
    std::optional<std::int32_t> varInt;
    std::optional<float> varFloat;
    bool operator==(const SOAPStruct&) const = default;
};

struct SOAPStructStruct {
    std::optional<std::string> varString;
    std::optional<std::int32_t> varInt;
    std::optional<float> varFloat;
    std::optional<SOAPStruct> varStruct;
    bool operator==(const SOAPStructStruct&) const = default;
};

struct SOAPArrayStruct {
    std::optional<std::string> varString;
    std::optional<std::int32_t> varInt;
    std::optional<float> varFloat;
    std::optional<std::vector<std::string>> varArray;
    bool operator==(const SOAPArrayStruct&) const = default;
};

// Their values in an invocation context (found by argument-dependent lookup).
soap::TValue ToValue(const SOAPStruct& value);
void FromValue(const soap::TValue& value, SOAPStruct& out);
soap::TValue ToValue(const SOAPStructStruct& value);
void FromValue(const soap::TValue& value, SOAPStructStruct& out);
soap::TValue ToValue(const SOAPArrayStruct& value);
void FromValue(const soap::TValue& value, SOAPArrayStruct& out);

// Strings are UTF-8 (wide text).
class InteropTestPortType : public soap::IInvokable {
public:
    virtual std::string echoString(const std::string& inputString) = 0;
    virtual std::vector<std::string> echoStringArray(const std::vector<std::string>& inputStringArray) = 0;
    virtual std::int32_t echoInteger(std::int32_t inputInteger) = 0;
    virtual std::vector<std::int32_t> echoIntegerArray(const std::vector<std::int32_t>& inputIntegerArray) = 0;
    virtual float echoFloat(float inputFloat) = 0;
    virtual std::vector<float> echoFloatArray(const std::vector<float>& inputFloatArray) = 0;
    virtual SOAPStruct echoStruct(const SOAPStruct& inputStruct) = 0;
    virtual std::vector<SOAPStruct> echoStructArray(const std::vector<SOAPStruct>& inputStructArray) = 0;
    virtual void echoVoid() = 0;
    virtual soap::TBase64Binary echoBase64(const soap::TBase64Binary& inputBase64) = 0;
    virtual soap::TXSDateTime echoDate(const soap::TXSDateTime& inputDate) = 0;
    virtual soap::THexBinary echoHexBinary(const soap::THexBinary& inputHexBinary) = 0;
    virtual soap::TXSDecimal echoDecimal(const soap::TXSDecimal& inputDecimal) = 0;
    virtual bool echoBoolean(bool inputBoolean) = 0;

    virtual void echoStructAsSimpleTypes(const SOAPStruct& inputStruct, std::optional<std::string>& outputString,
                                         std::optional<std::int32_t>& outputInteger,
                                         std::optional<float>& outputFloat) = 0;
    virtual SOAPStruct echoSimpleTypesAsStruct(const std::string& inputString, std::int32_t inputInteger,
                                               float inputFloat) = 0;
    virtual soap::TArray2D<std::string> echo2DStringArray(const soap::TArray2D<std::string>& input2DStringArray) = 0;
    virtual SOAPStructStruct echoNestedStruct(const SOAPStructStruct& inputStruct) = 0;
    virtual SOAPArrayStruct echoNestedArray(const SOAPArrayStruct& inputStruct) = 0;

protected:
    ~InteropTestPortType() = default;
};

inline constexpr soap::TGUID IID_InteropTestPortType{
    0x4F3A9C21, 0x8B7E, 0x4D15, {0xA2, 0x6C, 0x19, 0xE0, 0x5B, 0x73, 0xC8, 0x4D}};
extern const soap::TIntfTypeInfo TypeInfo_InteropTestPortType;

// The suite's namespaces: of the operations (also every operation's
// SOAPAction), and of its types.
inline constexpr std::string_view kInteropNamespace = "http://soapinterop.org/";
inline constexpr std::string_view kInteropTypesNamespace = "http://soapinterop.org/xsd";

// The unit's start-up step: registers the suite's types and records the
// contract in the invocation registry.
void InteropIntfStartup();

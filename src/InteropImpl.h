// TInteropTestPortType, the class whose objects serve InteropTestPortType
// calls: every operation answers with the values it was given.
#pragma once

#include "InteropIntf.h"
#include "soap/IntfInfo.h"

class TInteropTestPortType : public soap::TInvokableClass, public InteropTestPortType {
public:
    std::string echoString(const std::string& inputString) override;
    std::vector<std::string> echoStringArray(const std::vector<std::string>& inputStringArray) override;
    std::int32_t echoInteger(std::int32_t inputInteger) override;
    std::vector<std::int32_t> echoIntegerArray(const std::vector<std::int32_t>& inputIntegerArray) override;
    float echoFloat(float inputFloat) override;
    std::vector<float> echoFloatArray(const std::vector<float>& inputFloatArray) override;
    SOAPStruct echoStruct(const SOAPStruct& inputStruct) override;
    std::vector<SOAPStruct> echoStructArray(const std::vector<SOAPStruct>& inputStructArray) override;
    void echoVoid() override;
    soap::TBase64Binary echoBase64(const soap::TBase64Binary& inputBase64) override;
    soap::TXSDateTime echoDate(const soap::TXSDateTime& inputDate) override;
    soap::THexBinary echoHexBinary(const soap::THexBinary& inputHexBinary) override;
    soap::TXSDecimal echoDecimal(const soap::TXSDecimal& inputDecimal) override;
    bool echoBoolean(bool inputBoolean) override;
    void echoStructAsSimpleTypes(const SOAPStruct& inputStruct, std::optional<std::string>& outputString,
                                 std::optional<std::int32_t>& outputInteger,
                                 std::optional<float>& outputFloat) override;
    SOAPStruct echoSimpleTypesAsStruct(const std::string& inputString, std::int32_t inputInteger,
                                       float inputFloat) override;
    soap::TArray2D<std::string> echo2DStringArray(const soap::TArray2D<std::string>& input2DStringArray) override;
    SOAPStructStruct echoNestedStruct(const SOAPStructStruct& inputStruct) override;
    SOAPArrayStruct echoNestedArray(const SOAPArrayStruct& inputStruct) override;

    void* GetInterface(const soap::TGUID& iid) override;
    const soap::TClassInfo& ClassType() const noexcept override;
};

extern const soap::TClassInfo ClassInfo_TInteropTestPortType;

// The unit's start-up step: records TInteropTestPortType in the invocation registry.
void InteropImplStartup();

// TInteropTestPortType, the class whose objects serve InteropTestPortType
// calls: every operation answers with the values it was given.
#pragma once

#include "interop/InteropIntf.h"
#include "soap/IntfInfo.h"

class TInteropTestPortType : public soap::TInvokableClass, public InteropTestPortType {
public:
    // The class reference the registry binds to InteropTestPortType.
    static const soap::ClassRecord& Record();

    // Made for one call: the header entries the call carries are echoed
    // into its answer, whichever operation it names.
    explicit TInteropTestPortType(const soap::CallContext& call);

    soap::WideString echoString(const soap::WideString& inputString) override;
    ArrayOfstring echoStringArray(const ArrayOfstring& inputStringArray) override;
    std::int32_t echoInteger(std::int32_t inputInteger) override;
    ArrayOfint echoIntegerArray(const ArrayOfint& inputIntegerArray) override;
    float echoFloat(float inputFloat) override;
    ArrayOffloat echoFloatArray(const ArrayOffloat& inputFloatArray) override;
    SOAPStruct echoStruct(const SOAPStruct& inputStruct) override;
    ArrayOfSOAPStruct echoStructArray(const ArrayOfSOAPStruct& inputStructArray) override;
    void echoVoid() override;
    soap::Base64Binary echoBase64(const soap::Base64Binary& inputBase64) override;
    soap::XSDateTime echoDate(const soap::XSDateTime& inputDate) override;
    soap::HexBinary echoHexBinary(const soap::HexBinary& inputHexBinary) override;
    soap::XSDecimal echoDecimal(const soap::XSDecimal& inputDecimal) override;
    bool echoBoolean(bool inputBoolean) override;
    void echoStructAsSimpleTypes(const SOAPStruct& inputStruct, std::optional<soap::WideString>& outputString,
                                 std::optional<std::int32_t>& outputInteger,
                                 std::optional<float>& outputFloat) override;
    SOAPStruct echoSimpleTypesAsStruct(const soap::WideString& inputString, std::int32_t inputInteger,
                                       float inputFloat) override;
    ArrayOfString2D echo2DStringArray(const ArrayOfString2D& input2DStringArray) override;
    SOAPStructStruct echoNestedStruct(const SOAPStructStruct& inputStruct) override;
    SOAPArrayStruct echoNestedArray(const SOAPArrayStruct& inputStruct) override;
};

// The unit's start-up step: records TInteropTestPortType in the invocation registry.
void InteropImplStartup();

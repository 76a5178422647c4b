// The classes whose objects serve the fault group's port types: each
// operation raises the fault it declares for the values it was given.
#pragma once

#include "interop/FaultsIntf.h"
#include "soap/IntfInfo.h"

class TSOAPFaultPortType : public soap::TInvokableClass, public SOAPFaultPortType {
public:
    static const soap::ClassRecord& Record();
    // Reached only by a request that earns neither fault: it is answered
    // with an empty response.
    void echoVersionMismatchFault() override;
    void echoMustUnderstandFault() override;
};

class TSimpleRpcEncPortType : public soap::TInvokableClass, public SimpleRpcEncPortType {
public:
    static const soap::ClassRecord& Record();
    void echoEmptyFault() override;
    void echoStringFault(const soap::WideString& param) override;
    void echoIntArrayFault(const faults::ArrayOfInt& param) override;
    void echoMultipleFaults1(std::int32_t whichFault, const soap::WideString& param1,
                             const faults::ArrayOfFloat& param2) override;
    void echoMultipleFaults2(std::int32_t whichFault, const soap::WideString& param1, float param2,
                             const faults::ArrayOfString& param3) override;
    void echoMultipleFaults3(std::int32_t whichFault, const soap::WideString& param1,
                             const soap::WideString& param2) override;
    void echoMultipleFaults4(std::int32_t whichFault, std::int32_t param1, faults::Enum param2) override;
};

class TComplexRpcEncPortType : public soap::TInvokableClass, public ComplexRpcEncPortType {
public:
    static const soap::ClassRecord& Record();
    void echoSOAPStructFault(const faults::SOAPStructFault& param) override;
    void echoBaseStructFault(const faults::BaseStruct& param) override;
    void echoExtendedStructFault(const faults::ExtendedStruct& param) override;
    void echoMultipleFaults1(std::int32_t whichFault, const faults::SOAPStruct& param1,
                             const faults::BaseStruct& param2) override;
    void echoMultipleFaults2(std::int32_t whichFault, const faults::BaseStruct& param1,
                             const faults::ExtendedStruct& param2, const faults::MoreExtendedStruct& param3) override;
};

// The unit's start-up step: records the three classes in the invocation registry.
void FaultsImplStartup();

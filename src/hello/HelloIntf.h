// The service contract IHello.
#pragma once

#include <string>

#include "soap/IntfInfo.h"

class IHello : public soap::IInvokable {
public:
    static constexpr soap::Guid kGuid = soap::Guid::FromText("{6192D77D-1EA3-44D1-ABE5-FA2E3063BD3B}");
    // The type description, the registry's key for the contract.
    static const soap::InterfaceDescription& Description();

    // 8-bit text.
    virtual std::string SayHello() = 0;

protected:
    ~IHello() = default;
};

// The unit's start-up step: records IHello in the invocation registry.
void HelloIntfStartup();

// THello, the class whose objects serve IHello calls.
#pragma once

#include "HelloIntf.h"
#include "soap/IntfInfo.h"

class THello : public soap::TInvokableClass, public IHello {
public:
    std::string SayHello() override;

    void* GetInterface(const soap::TGUID& iid) override;
    const soap::TClassInfo& ClassType() const noexcept override;
};

extern const soap::TClassInfo ClassInfo_THello;

// The unit's start-up step: records THello in the invocation registry.
void HelloImplStartup();

// THello, the class whose objects serve IHello calls.
#pragma once

#include <string>

#include "hello/HelloIntf.h"
#include "soap/IntfInfo.h"

class THello : public soap::TInvokableClass, public IHello {
public:
    // The class reference the registry binds to IHello.
    static const soap::ClassRecord& Record();

    std::string SayHello() override;
};

// The unit's start-up step: records THello in the invocation registry.
void HelloImplStartup();

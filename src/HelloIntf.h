// The service contract IHello.
#pragma once

#include <string>

#include "soap/IntfInfo.h"

class IHello : public soap::IInvokable {
public:
    // 8-bit text.
    virtual std::string SayHello() = 0;

protected:
    ~IHello() = default;
};

inline constexpr soap::TGUID IID_IHello{0x6192D77D, 0x1EA3, 0x44D1, {0xAB, 0xE5, 0xFA, 0x2E, 0x30, 0x63, 0xBD, 0x3B}};
extern const soap::TIntfTypeInfo TypeInfo_IHello;

// The unit's start-up step: records IHello in the invocation registry.
void HelloIntfStartup();

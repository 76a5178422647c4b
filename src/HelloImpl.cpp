#include "HelloImpl.h"

#include "soap/InvokeRegistry.h"

const soap::TClassInfo ClassInfo_THello{
    "THello",
    &soap::ClassInfo_TInvokableClass,
    {IID_IHello},
    []() -> soap::TInvokableClass* { return new THello; },
};

std::string THello::SayHello() { return "Hello World!"; }

void* THello::GetInterface(const soap::TGUID& iid) {
    if (iid == IID_IHello) return static_cast<IHello*>(this);
    return TInvokableClass::GetInterface(iid);
}

const soap::TClassInfo& THello::ClassType() const noexcept { return ClassInfo_THello; }

void HelloImplStartup() { soap::InvRegistry().AddClassEntry(ClassInfo_THello); }

#include "HelloIntf.h"

#include "soap/InvokeRegistry.h"

const soap::TIntfTypeInfo TypeInfo_IHello{
    "IHello",
    "HelloIntf",
    IID_IHello,
    nullptr,
    {
        {"SayHello", 0, soap::ccStdCall, {}, &soap::TypeInfo_String,
         [](void* intf, soap::TInvContext& context) { context.Result() = static_cast<IHello*>(intf)->SayHello(); }},
    },
};

void HelloIntfStartup() { soap::InvRegistry().AddInterfaceEntry(TypeInfo_IHello); }

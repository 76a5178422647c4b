#include "soap/inquire_v1.h"

#include "soap/InvokeRegistry.h"

namespace soap {

// Only the entry is needed: no class implements the inquiry interface here,
// so it is listed and described but never called. Its operations are left
// out; they would only lengthen start-up.
const TIntfTypeInfo TypeInfo_InquireSoap{
    "InquireSoap",
    "inquire_v1",
    TGUID{0x4A1E3D61, 0x92C8, 0x4B0F, {0x8D, 0x3A, 0x6E, 0x15, 0xC2, 0x7B, 0x90, 0x4D}},
    nullptr,
    {},
};

void InquireV1Startup() {
    TInvokableClassRegistry& registry = InvRegistry();
    registry.AddInterfaceEntry(TypeInfo_InquireSoap, "urn:uddi-org:api", "UTF-8");
    registry.SetRegisteredSoapAction(TypeInfo_InquireSoap, "");
    registry.AddInvokeOption(TypeInfo_InquireSoap, ioDocument);
    registry.AddInvokeOption(TypeInfo_InquireSoap, ioLiteral);
}

}  // namespace soap

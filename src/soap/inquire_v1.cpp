#include "soap/inquire_v1.h"

#include "soap/InvokeRegistry.h"

namespace soap {

// Only the entry is needed: no class implements the inquiry interface here,
// so it is listed and described but never called. Its operations are left
// out; they would only lengthen start-up.
const InterfaceDescription kInquireSoapDescription{
    "InquireSoap", "inquire_v1", Guid::FromText("{4A1E3D61-92C8-4B0F-8D3A-6E15C27B904D}"), nullptr, {},
};

void InquireV1Startup() {
    TInvokableClassRegistry& registry = InvRegistry();
    registry.AddInterfaceEntry(kInquireSoapDescription, "urn:uddi-org:api", "UTF-8");
    registry.SetRegisteredSoapAction(kInquireSoapDescription, "");
    registry.AddInvokeOption(kInquireSoapDescription, ioDocument);
    registry.AddInvokeOption(kInquireSoapDescription, ioLiteral);
}

}  // namespace soap

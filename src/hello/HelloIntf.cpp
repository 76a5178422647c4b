#include "hello/HelloIntf.h"

#include "soap/InvokeRegistry.h"
#include "soap/Registration.h"

const soap::InterfaceDescription& IHello::Description() {
    static const soap::InterfaceDescription description =
        soap::DescribeInterface<IHello>("IHello", "HelloIntf", soap::Operation("SayHello", &IHello::SayHello));
    return description;
}

void HelloIntfStartup() { soap::InvRegistry().AddInterfaceEntry(IHello::Description()); }

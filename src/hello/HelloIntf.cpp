#include "hello/HelloIntf.h"

#include "base/ProcessLifetime.h"
#include "soap/InvokeRegistry.h"
#include "soap/Registration.h"

const soap::InterfaceDescription& IHello::Description() {
    static const base::ProcessLifetime<soap::InterfaceDescription> description(
        soap::DescribeInterface<IHello>("IHello", "HelloIntf", soap::Operation("SayHello", &IHello::SayHello)));
    return description.Get();
}

void HelloIntfStartup() { soap::InvRegistry().AddInterfaceEntry(IHello::Description()); }

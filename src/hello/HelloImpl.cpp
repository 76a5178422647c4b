#include "hello/HelloImpl.h"

#include "soap/InvokeRegistry.h"
#include "soap/Registration.h"

const soap::ClassRecord& THello::Record() {
    static const soap::ClassRecord record = soap::DescribeClass<THello, IHello>("THello");
    return record;
}

std::string THello::SayHello() { return "Hello World!"; }

void HelloImplStartup() { soap::InvRegistry().AddClassEntry(THello::Record()); }

#include "hello/HelloImpl.h"

#include "base/ProcessLifetime.h"
#include "soap/InvokeRegistry.h"
#include "soap/Registration.h"

const soap::ClassRecord& THello::Record() {
    static const base::ProcessLifetime<soap::ClassRecord> record(soap::DescribeClass<THello, IHello>("THello"));
    return record.Get();
}

std::string THello::SayHello() { return "Hello World!"; }

void HelloImplStartup() { soap::InvRegistry().AddClassEntry(THello::Record()); }

#include "publish/WsdlNames.h"

#include "soap/InvokeRegistry.h"

namespace publish {

std::string WsdlOperationName(const soap::InterfaceDescription& info, const soap::TIntfMethEntry& method) {
    return soap::InvRegistry().ExternalOperationName(info, method.Name);
}

std::string WsdlParameterName(const soap::InterfaceDescription& info, const soap::TIntfMethEntry& method,
                              const soap::TIntfParamEntry& param) {
    return soap::InvRegistry().ExternalParameterName(info, method.Name, param.Name);
}

std::vector<WsdlMessageNames> WsdlMessageNamesOf(const soap::InterfaceDescription& info) {
    std::vector<WsdlMessageNames> names;
    names.reserve(info.Methods.size());
    for (std::size_t i = 0; i < info.Methods.size(); ++i)
        names.push_back({WsdlOperationName(info, info.Methods[i]), std::to_string(static_cast<long long>(i))});
    return names;
}

}  // namespace publish

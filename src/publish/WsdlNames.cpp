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

std::string WsdlMessageName(const soap::InterfaceDescription& info, std::size_t index, std::string_view suffix) {
    return WsdlOperationName(info, info.Methods[index]) + std::to_string(static_cast<long long>(index)) +
           std::string(suffix);
}

}  // namespace publish

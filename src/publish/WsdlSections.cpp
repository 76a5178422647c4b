#include "publish/WsdlSections.h"

#include "soap/Namespaces.h"

namespace publish {

void StartWsdlBinding(xml::IndentedWriter& out, const SoapBinding& binding, const WsdlInterfaceNames& names,
                      std::string_view style) {
    out.StartElement("binding");
    out.Attribute("name", {names.ExternalName, "binding"});
    out.Attribute("type", {names.Tns, names.ExternalName});
    out.StartElement(binding.Prefix, "binding");
    out.Attribute("style", style);
    out.Attribute("transport", soap::kSoapHttpTransport);
    out.EndElement();
}

void StartWsdlOperation(xml::IndentedWriter& out, const SoapBinding& binding, std::string_view operationName,
                        std::string_view soapAction, std::string_view style) {
    out.StartElement("operation");
    out.Attribute("name", operationName);
    out.StartElement(binding.Prefix, "operation");
    out.Attribute("soapAction", soapAction);
    out.Attribute("style", style);
    out.EndElement();
}

void WriteWsdlService(xml::IndentedWriter& out, const SoapBinding& binding, const WsdlInterfaceNames& names,
                      const TPortList& ports) {
    out.StartElement("service");
    out.Attribute("name", {names.ExternalName, "service"});
    for (const TPort& entry : ports) {
        out.StartElement("port");
        out.Attribute("name", entry.Name);
        out.Attribute("binding", {names.Tns, names.ExternalName, "binding"});
        out.StartElement(binding.Prefix, "address");
        out.Attribute("location", entry.Address);
        out.EndElement();
        out.EndElement();
    }
    out.EndElement();
}

}  // namespace publish

// The pieces of a WSDL document that the rpc and the literal descriptions
// write alike: the start of the binding and of each of its operations, and
// the service with its ports. They differ only in the style they name.
#pragma once

#include <string_view>

#include "publish/Ports.h"
#include "publish/SoapBinding.h"
#include "xml/XMLIndentedWriter.h"

namespace publish {

// What names the interface in those pieces: its external name, and "tns:"
// (or nothing when the document has no target namespace) before a
// reference to one of the document's own definitions.
struct WsdlInterfaceNames {
    std::string_view ExternalName;
    std::string_view Tns;
};

// <binding name="XBinding" type="tns:X"><soap:binding style=… transport=…/>,
// the binding left open for its operations.
void StartWsdlBinding(xml::IndentedWriter& out, const SoapBinding& binding, const WsdlInterfaceNames& names,
                      std::string_view style);
// <operation name=…><soap:operation soapAction=… style=…/>, the operation
// left open for its input, output and faults.
void StartWsdlOperation(xml::IndentedWriter& out, const SoapBinding& binding, std::string_view operationName,
                        std::string_view soapAction, std::string_view style);
// <service name="Xservice"> with a port per entry, each bound to the
// interface's binding at its address.
void WriteWsdlService(xml::IndentedWriter& out, const SoapBinding& binding, const WsdlInterfaceNames& names,
                      const TPortList& ports);

}  // namespace publish

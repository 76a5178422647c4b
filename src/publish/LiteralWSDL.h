// The document/literal (wrapped) WSDL 1.1 description of one interface, the
// one that generators which implement only the WS-I Basic Profile accept,
// beside the rpc/encoded description of WebServExp.h. Same target
// namespace, names of port type, binding, service and ports, and the same
// SOAPActions; the port addresses are those of the literal endpoint.
#pragma once

#include <string>
#include <vector>

#include "publish/Ports.h"
#include "publish/SoapBinding.h"
#include "soap/IntfInfo.h"

namespace publish {

// One port per entry of `ports` (UTF-8). Messages have one part named
// "parameters" whose element is the wrapper: the operation's name for the
// request and the name followed by "Response" for the response, declared
// in the interface's namespace with unqualified children, the result as
// "return" and arrays as repeated elements. The text is UTF-8, indented as
// the rpc document is. Errors of the XML layer pass to the caller.
std::string BuildLiteralWSDLDocument(const soap::InterfaceDescription& info, const std::string& targetNamespace,
                                     const TPortList& ports, const SoapBinding& binding = kSoap11Binding);

}  // namespace publish

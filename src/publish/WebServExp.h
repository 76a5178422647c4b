// The WSDL 1.1 generator: one document per interface of the invocation registry.
#pragma once

#include <string>
#include <vector>

#include "publish/Ports.h"
#include "publish/SoapBinding.h"
#include "soap/IntfInfo.h"
#include "xml/XMLIndentedWriter.h"

namespace publish {

// Builds a WSDL document for one interface.
class TWebServExp {
public:
    // Wide text (UTF-8); empty writes no targetNamespace and no tns.
    std::string TargetNamespace;
    // The binding's elements and an encoded body's encodingStyle.
    SoapBinding Binding = kSoap11Binding;

    // Writes into `document`, whose root "definitions" (WSDL 1.1 namespace
    // as the default namespace, "xs" declared) the caller has begun, one
    // port per entry of `ports` (UTF-8). Names and namespaces come from the invocation and remotable-type
    // registries. The declaration's encoding is the writer's: the caller
    // names it when it writes the document. Errors of the XML layer pass
    // to the caller.
    void GenerateWsdl(const soap::InterfaceDescription& info, xml::IndentedWriter& document, const TPortList& ports);
};

// A new document as the publishing service prepares it (declaration
// encoding "utf-8", root definitions, xmlns and xmlns:xs, generated prefixes
// "ns"), filled by the generator, written indented.
std::string BuildWSDLDocument(const soap::InterfaceDescription& info, const std::string& targetNamespace,
                              const TPortList& ports, const SoapBinding& binding = kSoap11Binding);

}  // namespace publish

// The SOAP binding a description's binding elements belong to: SOAP 1.1's
// (http://schemas.xmlsoap.org/wsdl/soap/, the documents' own) or SOAP 1.2's
// (http://schemas.xmlsoap.org/wsdl/soap12/). The SOAP 1.2 descriptions are
// documents of their own ("?soap=1.2", with or without "binding=literal"),
// not a second binding in the SOAP 1.1 documents, so that those stay as
// they are for the clients that read them; they differ from them only in
// these names.
#pragma once

#include <string_view>

#include "soap/Namespaces.h"
#include "soap/Soap12Names.h"
#include "xml/CheckedName.h"

namespace publish {

inline constexpr std::string_view kSoap12BindingNamespace = "http://schemas.xmlsoap.org/wsdl/soap12/";

struct SoapBinding {
    // Bound on the document element to Namespace.
    xml::CheckedName Prefix;
    std::string_view Namespace;
    // The encodingStyle of an encoded body, header or fault.
    std::string_view EncodingStyle;
};

inline constexpr SoapBinding kSoap11Binding{"soap", soap::kSoapBindingNamespace, soap::kSoapEncodingNamespace};
inline constexpr SoapBinding kSoap12Binding{"soap12", kSoap12BindingNamespace, soap::kSoap12EncodingNamespace};

}  // namespace publish

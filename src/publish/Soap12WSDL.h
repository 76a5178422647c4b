// The SOAP 1.2 descriptions: the WSDL 1.1 documents of an interface with
// the SOAP 1.2 binding (http://schemas.xmlsoap.org/wsdl/soap12/) in place of
// the SOAP 1.1 one. They are documents of their own ("?soap=1.2", with or
// without "binding=literal"), not a second binding in the SOAP 1.1
// documents, so that those stay as they are for the clients that read them.
#pragma once

#include <string>
#include <string_view>

namespace publish {

inline constexpr std::string_view kSoap12BindingNamespace = "http://schemas.xmlsoap.org/wsdl/soap12/";

// The same document with its SOAP binding elements in the SOAP 1.2
// binding's namespace (prefix "soap12") and an encoded body's encodingStyle
// SOAP 1.2's encoding. `document` must be one the generators of this layer
// wrote (the SOAP binding bound to the prefix "soap" on the root, no CDATA
// or comment that spells a tag): every "<soap:" in it is then a tag.
std::string Soap12Description(std::string_view document);

}  // namespace publish

// The namespace URIs of the documents the publisher writes.
#pragma once

#include <string_view>

namespace publish {

// Constants that identify the vocabularies of the written documents; XML compares namespace names
// character by character, so the trailing slash, which the transport URI alone lacks, is part of
// the value.
inline constexpr std::string_view kWSDLNamespace = "http://schemas.xmlsoap.org/wsdl/";
inline constexpr std::string_view kSoapBindingNamespace = "http://schemas.xmlsoap.org/wsdl/soap/";
inline constexpr std::string_view kMimeBindingNamespace = "http://schemas.xmlsoap.org/wsdl/mime/";
inline constexpr std::string_view kSoapHttpTransport = "http://schemas.xmlsoap.org/soap/http";
inline constexpr std::string_view kWSILNamespace = "http://schemas.xmlsoap.org/ws/2001/10/inspection/";

}  // namespace publish

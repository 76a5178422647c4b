// The namespace URIs of every document the system reads or writes: SOAP
// envelopes, XML Schema, WSDL and WS-Inspection.
#pragma once

#include <string_view>

namespace soap {

// XML Schema, the 2001 Recommendation and the drafts older clients still send.
inline constexpr std::string_view kXMLSchemaNamespace = "http://www.w3.org/2001/XMLSchema";
inline constexpr std::string_view kXMLSchema1999Namespace = "http://www.w3.org/1999/XMLSchema";
inline constexpr std::string_view kXMLSchema2000Namespace = "http://www.w3.org/2000/10/XMLSchema";
inline constexpr std::string_view kXMLSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr std::string_view kXMLSchemaInstance1999Namespace = "http://www.w3.org/1999/XMLSchema-instance";
inline constexpr std::string_view kXMLSchemaInstance2000Namespace = "http://www.w3.org/2000/10/XMLSchema-instance";

// SOAP 1.1.
inline constexpr std::string_view kSoapEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr std::string_view kSoapEncodingNamespace = "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr std::string_view kSoapHttpTransport = "http://schemas.xmlsoap.org/soap/http";
// The actor a header entry names to be for whichever receiver takes it next.
inline constexpr std::string_view kSoapNextActor = "http://schemas.xmlsoap.org/soap/actor/next";
// The prefix every envelope this program writes gives the envelope namespace.
inline constexpr std::string_view kSoapEnvelopePrefix = "SOAP-ENV";

// WSDL 1.1 and its bindings; WS-Inspection.
inline constexpr std::string_view kWSDLNamespace = "http://schemas.xmlsoap.org/wsdl/";
inline constexpr std::string_view kSoapBindingNamespace = "http://schemas.xmlsoap.org/wsdl/soap/";
inline constexpr std::string_view kMimeBindingNamespace = "http://schemas.xmlsoap.org/wsdl/mime/";
inline constexpr std::string_view kWSILNamespace = "http://schemas.xmlsoap.org/ws/2001/10/inspection/";

// The namespace under which the platform registers its own types and IWSDLPublish.
inline constexpr std::string_view kPlatformTypeNamespace = "http://hello-soap.example/soap/types";

}  // namespace soap

// The SOAP messages the tests send and expect, written once: the SayHello
// request, the answers' envelope, the two forms of fault, and the CGI
// framing of an XML answer.
#pragma once

#include <string>

namespace testsupport {

// The SayHello call as a client sends it.
inline const std::string kSayHelloRequest =
    "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<SOAP-ENV:Body><NS1:SayHello xmlns:NS1=\"urn:HelloIntf-IHello\"/></SOAP-ENV:Body></SOAP-ENV:Envelope>";

// The start of every envelope the converter writes, and its end.
inline const std::string kEnvelopeOpen =
    "<?xml version=\"1.0\"?>\n"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">";
inline const std::string kEnvelopeClose = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

// The answer to SayHello.
inline const std::string kHelloResponse =
    kEnvelopeOpen +
    "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
    "<NS1:SayHelloResponse xmlns:NS1=\"urn:HelloIntf-IHello\"><return xsi:type=\"xsd:string\">Hello World!</return>"
    "</NS1:SayHelloResponse>" +
    kEnvelopeClose;

// The fault the converter writes for an ordinary exception; `message` is as
// it goes out (UTF-8, escaped).
inline std::string ConverterFault(const std::string& message) {
    return kEnvelopeOpen + "<SOAP-ENV:Body><SOAP-ENV:Fault><faultactor/><faultcode>SOAP-ENV:Server</faultcode>" +
           "<faultstring>" + message + "</faultstring></SOAP-ENV:Fault>" + kEnvelopeClose;
}

// The fixed-text fault of the HTTP layer; `message` is as it goes out.
inline std::string FixedFault(const std::string& message) {
    return "<?xml version=\"1.0\" encoding='UTF-8'?> <SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" ><SOAP-ENV:Body> <SOAP-ENV:Fault> "
           "<faultcode>SOAP-ENV:Server</faultcode><faultstring>" +
           message + "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// An XML answer of the SOAP endpoint as the program writes it.
inline std::string Http(const std::string& status, const std::string& body) {
    return "Status: " + status +
           "\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nContent:\r\n\r\n" + body;
}

}  // namespace testsupport

// A client compiled against the proxy gSOAP generates (wsdl2h, soapcpp2 -2)
// from the SOAP 1.2 document/literal descriptions: calls every operation the
// tests name in SOAP 1.2, and one call that faults. Exits 1 after printing
// every difference.
#include <cstdio>
#include <string>
#include <vector>

#include "IHellobinding.nsmap"
#include "soapIHellobindingProxy.h"

namespace {

int failures = 0;

void Check(bool condition, const std::string& what) {
    if (condition) return;
    ++failures;
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
}

std::string Error(IHellobindingProxy& proxy) {
    const char* text = soap_fault_string(proxy.soap);
    return text ? text : "error " + std::to_string(proxy.soap->error);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string base = argv[1];
    // Strings hold UTF-8, as the service sends them.
    IHellobindingProxy proxy(SOAP_C_UTFSTRING);
    proxy.soap->connect_timeout = proxy.soap->send_timeout = proxy.soap->recv_timeout = 20;
    Check(proxy.soap->version == 2, "the proxy speaks SOAP version " + std::to_string(proxy.soap->version));

    // Both descriptions share their target namespace, so wsdl2h makes one
    // proxy with both ports; the first, the Hello port, is its default.
    _ns1__SayHello hello;
    _ns1__SayHelloResponse greeting;
    if (proxy.SayHello(&hello, greeting) == SOAP_OK)
        Check(greeting.return_ == "Hello World!", "SayHello: " + greeting.return_);
    else
        Check(false, "SayHello: " + Error(proxy));

    const std::string publisher = base + "/soap/literal/IWSDLPublish";
    _ns2__GetPortTypeList list;
    _ns2__GetPortTypeListResponse names;
    if (proxy.GetPortTypeList(publisher.c_str(), nullptr, &list, names) == SOAP_OK) {
        std::string got;
        for (const std::string& name : names.return_) got += name + ",";
        Check(names.return_ == std::vector<std::string>{"InquireSoap", "IWSDLPublish", "IHello"},
              "GetPortTypeList: " + got);
    } else {
        Check(false, "GetPortTypeList: " + Error(proxy));
    }

    _ns2__GetWSDLForPortType wsdlFor;
    wsdlFor.PortType = "IHello";
    _ns2__GetWSDLForPortTypeResponse wsdl;
    if (proxy.GetWSDLForPortType(publisher.c_str(), nullptr, &wsdlFor, wsdl) == SOAP_OK)
        Check(wsdl.return_.find("name=\"IHelloservice\"") != std::string::npos &&
                  wsdl.return_.find("urn:HelloIntf-IHello#SayHello") != std::string::npos,
              "GetWSDLForPortType(IHello): " + wsdl.return_);
    else
        Check(false, "GetWSDLForPortType: " + Error(proxy));

    // SayHello sent to the publishing service's endpoint: an operation that
    // interface lacks.
    _ns1__SayHelloResponse unexpected;
    if (proxy.SayHello(publisher.c_str(), nullptr, &hello, unexpected) == SOAP_OK) {
        Check(false, "the misdirected call answered " + unexpected.return_);
    } else {
        // gSOAP files every SOAP 1.2 fault alike; its code says whose it is.
        Check(proxy.soap->error == SOAP_FAULT, "the misdirected call: error " + std::to_string(proxy.soap->error));
        Check(Error(proxy) ==
                  "Aucune m\xC3\xA9thode nomm\xC3\xA9"
                  "e 'SayHello' n'est support\xC3\xA9"
                  "e par l'interface 'IWSDLPublish'",
              "fault string: " + Error(proxy));
        const char** code = soap_faultcode(proxy.soap);
        Check(code && *code && std::string(*code) == "SOAP-ENV:Sender",
              std::string("fault code: ") + (code && *code ? *code : ""));
    }
    proxy.destroy();
    if (failures > 0) return 1;
    std::puts("gsoap: SayHello, GetPortTypeList, GetWSDLForPortType and a Sender fault in SOAP 1.2");
    return 0;
}

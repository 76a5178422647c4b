// gSOAP's client for the fault group of Interop.cgi, its proxy generated
// from the WSDL document of SimpleRpcEncPortType: each operation answers
// with a Server fault whose detail holds the part the suite names. gSOAP
// expects a declared fault's part inside an element named after the fault's
// message, as its own services write it; the suite's services write the
// part itself, which gSOAP keeps as the detail's XML.
#include <cstdio>
#include <string>

#include "SimpleRpcEncPortTypebinding.nsmap"
#include "soapSimpleRpcEncPortTypebindingProxy.h"

namespace {

int failures = 0;
int checks = 0;

void Check(bool ok, const std::string& what) {
    ++checks;
    if (!ok) {
        ++failures;
        std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    }
}

// The status is a Server fault whose detail's XML holds `part`.
void CheckFault(SimpleRpcEncPortTypebindingProxy& proxy, int status, const std::string& what, const std::string& part) {
    soap* ctx = proxy.soap;
    Check(status == SOAP_SVR_FAULT, what + ": a Server fault (status " + std::to_string(status) + ")");
    const char** code = soap_faultcode(ctx);
    Check(code && *code && std::string(*code) == "SOAP-ENV:Server", what + ": Server");
    const char* text = proxy.soap_fault_string();
    Check(text && std::string(text).find(what.substr(0, what.find('('))) != std::string::npos, what + ": its text");
    const char* detail = proxy.soap_fault_detail();
    Check(detail && std::string(detail).find(part) != std::string::npos,
          what + ": detail " + (detail ? detail : "(none)"));
}

}  // namespace

int main() {
    SimpleRpcEncPortTypebindingProxy proxy(SOAP_C_UTFSTRING);

    ns3__echoStringFaultResponse stringResponse;
    CheckFault(proxy, proxy.echoStringFault("a & b", stringResponse), "echoStringFault",
               "<NS1:part2 xmlns:NS1=\"http://soapinterop.org/wsdl\" xsi:type=\"xsd:string\">a &amp; b</NS1:part2>");

    ArrayOfInt ints;
    int values[] = {1, -2, 3};
    ints.__ptr = values;
    ints.__size = 3;
    ns3__echoIntArrayFaultResponse intsResponse;
    CheckFault(proxy, proxy.echoIntArrayFault(&ints, intsResponse), "echoIntArrayFault",
               "SOAP-ENC:arrayType=\"xsd:int[3]\"><item xsi:type=\"xsd:int\">1</item>");

    ns3__echoMultipleFaults4Response multipleResponse;
    CheckFault(proxy, proxy.echoMultipleFaults4(2, 7, ns2__Enum__2, multipleResponse), "echoMultipleFaults4(2)",
               "xsi:type=\"NS2:Enum\">2</NS1:part9>");
    CheckFault(proxy, proxy.echoMultipleFaults4(1, 7, ns2__Enum__1, multipleResponse), "echoMultipleFaults4(1)",
               "<NS1:part3 xmlns:NS1=\"http://soapinterop.org/wsdl\" xsi:type=\"xsd:int\">7</NS1:part3>");

    std::printf("%d checks, %d failed\n", checks, failures);
    return failures == 0 ? 0 : 1;
}

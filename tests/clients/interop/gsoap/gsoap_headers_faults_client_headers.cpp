// gSOAP's client for the header group of Interop.cgi, its proxy generated
// from the WSDL document of InteropTestPortType: the struct entry the
// document declares goes out in the generated SOAP_ENV__Header (as one that
// must be understood) with echoVoid, and its echo comes back in the same
// structure; an entry for another actor is passed over.
#include <cstdio>
#include <string>

#include "InteropTestPortTypebinding.nsmap"
#include "soapInteropTestPortTypebindingProxy.h"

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

}  // namespace

int main() {
    InteropTestPortTypebindingProxy proxy(SOAP_C_UTFSTRING);
    soap* ctx = proxy.soap;

    s__SOAPStruct* sent = soap_new_s__SOAPStruct(ctx);
    sent->varString = "\xC3\xA9 <&>";
    sent->varInt = -3;
    sent->varFloat = 0.5f;
    proxy.soap_header(sent, nullptr);
    i__echoVoidResponse response;
    Check(proxy.echoVoid(response) == SOAP_OK, "echoVoid with the struct entry");
    const SOAP_ENV__Header* header = proxy.soap_header();
    const s__SOAPStruct* echoed = header ? header->ns2__echoMeStructResponse : nullptr;
    Check(echoed && echoed->varString == sent->varString && echoed->varInt == -3 && echoed->varFloat == 0.5f,
          "the struct entry echoed in the answer's Header");

    // The same entry addressed to another actor: passed over, no echo.
    proxy.soap_header(sent, nullptr);
    ctx->actor = "http://example.org/another-actor";
    Check(proxy.echoVoid(response) == SOAP_OK, "echoVoid with the entry for another actor");
    header = proxy.soap_header();
    Check(!header || !header->ns2__echoMeStructResponse, "no echo for another actor");
    ctx->actor = nullptr;

    std::printf("%d checks, %d failed\n", checks, failures);
    return failures == 0 ? 0 : 1;
}

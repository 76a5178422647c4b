// The gSOAP service of the interop bench: with no argument it answers one
// request as a CGI program (standard input and output); with a port it is a
// standalone HTTP server on 127.0.0.1 that answers request after request.
#include <cstdlib>

#include "InteropBench.nsmap"
#include "soapH.h"

int main(int argc, char** argv) {
    // One request on standard input; a server keeps its connections open.
    soap* ctx = soap_new1(argc < 2 ? SOAP_C_UTFSTRING : SOAP_C_UTFSTRING | SOAP_IO_KEEPALIVE);
    if (argc < 2) return soap_serve(ctx) == SOAP_OK ? 0 : 1;
    ctx->bind_flags = SO_REUSEADDR;
    if (!soap_valid_socket(soap_bind(ctx, "127.0.0.1", std::atoi(argv[1]), 16))) {
        soap_print_fault(ctx, stderr);
        return 1;
    }
    while (soap_valid_socket(soap_accept(ctx))) {
        soap_serve(ctx);
        soap_destroy(ctx);
        soap_end(ctx);
    }
    return 0;
}

int i__echoStructArray(soap*, ArrayOfSOAPStruct* inputStructArray, i__echoStructArrayResponse& result) {
    result.return_ = inputStructArray;
    return SOAP_OK;
}

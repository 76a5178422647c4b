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

// Every operation answers with what it was sent.
int i__echoString(soap*, std::string inputString, std::string& return_) {
    return_ = inputString;
    return SOAP_OK;
}
int i__echoStringArray(soap*, ArrayOfstring* inputStringArray, ArrayOfstring* return_) {
    *return_ = *inputStringArray;
    return SOAP_OK;
}
int i__echoInteger(soap*, int inputInteger, int& return_) {
    return_ = inputInteger;
    return SOAP_OK;
}
int i__echoIntegerArray(soap*, ArrayOfint* inputIntegerArray, ArrayOfint* return_) {
    *return_ = *inputIntegerArray;
    return SOAP_OK;
}
int i__echoFloat(soap*, float inputFloat, float& return_) {
    return_ = inputFloat;
    return SOAP_OK;
}
int i__echoFloatArray(soap*, ArrayOffloat* inputFloatArray, ArrayOffloat* return_) {
    *return_ = *inputFloatArray;
    return SOAP_OK;
}
int i__echoStruct(soap*, s__SOAPStruct* inputStruct, i__echoStructResponse& result) {
    result.return_ = inputStruct;
    return SOAP_OK;
}
int i__echoStructArray(soap*, ArrayOfSOAPStruct* inputStructArray, i__echoStructArrayResponse& result) {
    result.return_ = inputStructArray;
    return SOAP_OK;
}
int i__echoVoid(soap*, i__echoVoidResponse&) { return SOAP_OK; }
int i__echoBase64(soap*, xsd__base64Binary* inputBase64, xsd__base64Binary* return_) {
    *return_ = *inputBase64;
    return SOAP_OK;
}
int i__echoDate(soap*, time_t inputDate, time_t& return_) {
    return_ = inputDate;
    return SOAP_OK;
}
int i__echoHexBinary(soap*, xsd__hexBinary* inputHexBinary, xsd__hexBinary* return_) {
    *return_ = *inputHexBinary;
    return SOAP_OK;
}
int i__echoDecimal(soap*, xsd__decimal inputDecimal, xsd__decimal& return_) {
    return_ = inputDecimal;
    return SOAP_OK;
}
int i__echoBoolean(soap*, bool inputBoolean, bool& return_) {
    return_ = inputBoolean;
    return SOAP_OK;
}
int i__echoStructAsSimpleTypes(soap*, s__SOAPStruct* inputStruct, i__echoStructAsSimpleTypesResponse& result) {
    result.outputString = inputStruct->varString;
    result.outputInteger = inputStruct->varInt;
    result.outputFloat = inputStruct->varFloat;
    return SOAP_OK;
}
int i__echoSimpleTypesAsStruct(soap* ctx, std::string inputString, int inputInteger, float inputFloat,
                               i__echoSimpleTypesAsStructResponse& result) {
    result.return_ = soap_new_s__SOAPStruct(ctx);
    result.return_->varString = inputString;
    result.return_->varInt = inputInteger;
    result.return_->varFloat = inputFloat;
    return SOAP_OK;
}
int i__echo2DStringArray(soap*, ArrayOfString2D* input2DStringArray, ArrayOfString2D* return_) {
    *return_ = *input2DStringArray;
    return SOAP_OK;
}
int i__echoNestedStruct(soap*, s__SOAPStructStruct* inputStruct, i__echoNestedStructResponse& result) {
    result.return_ = inputStruct;
    return SOAP_OK;
}
int i__echoNestedArray(soap*, s__SOAPArrayStruct* inputStruct, i__echoNestedArrayResponse& result) {
    result.return_ = inputStruct;
    return SOAP_OK;
}

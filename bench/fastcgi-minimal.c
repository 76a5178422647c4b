/* The floor for one FastCGI request: a static responder that reads the body
 * and writes a fixed answer. scripts/bench-throughput.sh serves it through
 * the same lighttpd configuration as Hello.cgi in FastCGI mode. */
#include <fcgiapp.h>

static const char response[] =
    "Status: 200 OK\r\n"
    "Content-Type: text/html\r\n"
    "Content-Length: 40\r\n"
    "Content:\r\n"
    "\r\n"
    "<html><body>Hello World!</body></html>\r\n";

int main(void) {
    FCGX_Request request;
    char body[8192];
    if (FCGX_Init() != 0 || FCGX_InitRequest(&request, 0, 0) != 0) return 1;
    while (FCGX_Accept_r(&request) >= 0) {
        while (FCGX_GetStr(body, sizeof body, request.in) > 0) {
        }
        FCGX_PutStr(response, sizeof response - 1, request.out);
        FCGX_Finish_r(&request);
    }
    return 0;
}

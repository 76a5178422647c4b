/* The floor for one CGI request: a static C program that writes a fixed
 * response and exits. scripts/bench.sh runs it beside Hello.cgi. */
#include <unistd.h>

static const char response[] =
    "Status: 200 OK\r\n"
    "Content-Type: text/html\r\n"
    "Content-Length: 40\r\n"
    "Content:\r\n"
    "\r\n"
    "<html><body>Hello World!</body></html>\r\n";

int main(void) {
    const char *p = response;
    size_t left = sizeof response - 1;
    while (left > 0) {
        ssize_t n = write(1, p, left);
        if (n <= 0) return 1;
        p += n;
        left -= (size_t)n;
    }
    return 0;
}

// The FastCGI library looks up the host of a "HOST:PORT" listening address
// with gethostbyname whenever it is not a plain dotted address. In a static
// program that call drags in the whole name-service machinery (and its
// loader for shared modules), which every CGI run then maps for nothing.
// The program is linked with --wrap=gethostbyname so that the library's
// call lands here instead: listening addresses are numeric, and a host name
// is refused rather than resolved.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

extern "C" hostent* __wrap_gethostbyname(const char* name) {
    static in_addr address;
    static char* addresses[] = {reinterpret_cast<char*>(&address), nullptr};
    static char* noAliases[] = {nullptr};
    static hostent entry;
    if (!name || inet_pton(AF_INET, name, &address) != 1) {
        h_errno = HOST_NOT_FOUND;
        return nullptr;
    }
    entry.h_name = const_cast<char*>(name);
    entry.h_aliases = noAliases;
    entry.h_addrtype = AF_INET;
    entry.h_length = sizeof address;
    entry.h_addr_list = addresses;
    return &entry;
}

#include "web/RequestBody.h"

#include <algorithm>

namespace web {

bool ReadRestOfBody(TWebRequest& request, std::string& body, std::size_t length) {
    if (body.size() > length) body.resize(length);
    // A small buffer: every fresh stack page costs the process a fault.
    char chunk[8192];
    while (body.size() < length) {
        const std::size_t want = std::min(length - body.size(), sizeof chunk);
        const std::size_t got = std::min(request.ReadFromClient(chunk, want), want);
        if (got == 0) return false;
        body.append(chunk, got);
    }
    return true;
}

}  // namespace web

#include "web/RefusalPage.h"

namespace web {

std::string RefusalPage(std::string_view heading, std::string_view text) {
    std::string page = "<html><head><title>";
    page += heading;
    page += "</title></head><body><h1>";
    page += heading;
    page += "</h1><P>";
    page += text;
    page += "</P></body></html>";
    return page;
}

}  // namespace web

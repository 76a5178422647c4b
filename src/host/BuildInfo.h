// What went into this build of the program, for its --version: the
// project's version, the commit it was built from, and the Debian source
// packages ("expat 2.5.0-1+deb12u6", as Built-Using names them) of the
// libraries linked in, each empty where the build did not know it.
#pragma once

#include <string_view>

namespace host {

struct BuildInfo {
    std::string_view Version;
    std::string_view Commit;
    std::string_view ExpatPackage;
    std::string_view LibcPackage;
    std::string_view LibstdcxxPackage;
};

const BuildInfo& ThisBuild() noexcept;

}  // namespace host

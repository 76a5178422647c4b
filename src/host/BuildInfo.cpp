#include "host/BuildInfo.h"

// Written at each build by cmake/BuildInfo.cmake.
#include "BuildInfo.inc"

namespace host {

const BuildInfo& ThisBuild() noexcept {
    static constexpr BuildInfo build{HELLO_BUILD_VERSION, HELLO_BUILD_COMMIT, HELLO_BUILD_EXPAT_PACKAGE,
                                     HELLO_BUILD_LIBC_PACKAGE, HELLO_BUILD_LIBSTDCXX_PACKAGE};
    return build;
}

}  // namespace host

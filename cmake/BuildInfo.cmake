# Writes what --version tells of a build: the project's version, the commit
# the tree was built from and the Debian packages of the libraries that went
# in (expat, the C library, the C++ library). Run at every
# build (cmake -P), so that a new commit or an upgraded library shows
# without a new configuration; the file is rewritten only when it changes,
# so that nothing is rebuilt for nothing.
#   cmake -DOUTPUT=FILE -DSOURCE_DIR=DIR -DVERSION=X.Y.Z -DEXPAT_HEADER=expat.h
#         -DEXPAT_LIBRARY=libexpat.a -DLIBC_LIBRARY=libc.a -DLIBSTDCXX_LIBRARY=libstdc++.a
#         -P BuildInfo.cmake
include(${CMAKE_CURRENT_LIST_DIR}/ExpatVersion.cmake)

set(commit "")
find_program(HELLO_GIT git)
if(HELLO_GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  # Changes to tracked files that are not committed: the commit alone does
  # not say what was built.
  execute_process(COMMAND git -C "${SOURCE_DIR}" diff --quiet HEAD -- RESULT_VARIABLE changed ERROR_QUIET)
  if(commit AND changed EQUAL 1)
    string(APPEND commit "-modified")
  endif()
endif()
if(NOT commit)
  set(commit "unknown")
endif()

hello_expat_versions("${EXPAT_HEADER}" "${EXPAT_LIBRARY}" upstream package)
hello_check_expat("${upstream}" "${package}")
hello_debian_package("${LIBC_LIBRARY}" libc)
hello_debian_package("${LIBSTDCXX_LIBRARY}" libstdcxx)

set(text "// Written by cmake/BuildInfo.cmake at each build.
#define HELLO_BUILD_VERSION \"${VERSION}\"
#define HELLO_BUILD_COMMIT \"${commit}\"
#define HELLO_BUILD_EXPAT_PACKAGE \"${package}\"
#define HELLO_BUILD_LIBC_PACKAGE \"${libc}\"
#define HELLO_BUILD_LIBSTDCXX_PACKAGE \"${libstdcxx}\"
")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()

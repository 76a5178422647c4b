# The expat that a static program carries is the one installed when it was
# linked: a build against a release with known security faults would ship
# them. Included by the build (at configure time) and run as a script by
# cmake/BuildInfo.cmake (at every build, since the library may have been
# upgraded or downgraded under a configured tree).
#
# Debian fixes its releases by patches, without changing expat's own
# version: on Debian the package's version is what tells a fixed library from
# a vulnerable one, elsewhere only expat's own.

# The first Debian revision of each expat release that Debian ships with
# every security fix published so far (bookworm: 2.5.0, whose updates up to
# +deb12u5 still lack some of them).
set(HELLO_EXPAT_FIXED_DEBIAN_VERSIONS "2.5.0=2.5.0-1+deb12u6")
# Elsewhere: the first upstream release with the fixes known so far.
set(HELLO_EXPAT_FIXED_UPSTREAM_VERSION "2.7.2")

# hello_debian_package(FILE VAR): "SOURCE-PACKAGE VERSION" of the Debian
# package that holds FILE, as Built-Using names it, or empty where dpkg does
# not know the file.
function(hello_debian_package file var)
  set(package "")
  find_program(HELLO_DPKG_QUERY dpkg-query)
  if(HELLO_DPKG_QUERY AND EXISTS "${file}")
    file(REAL_PATH "${file}" real)
    # A path through a merged /usr link is known to dpkg by its other name.
    string(REGEX REPLACE "^/usr/" "/" other "${real}")
    if(other STREQUAL real)
      set(other "/usr${real}")
    endif()
    foreach(path "${real}" "${other}")
      execute_process(COMMAND ${HELLO_DPKG_QUERY} -S "${path}" OUTPUT_VARIABLE owner RESULT_VARIABLE failed ERROR_QUIET)
      if(NOT failed)
        string(REGEX REPLACE ":.*" "" owner "${owner}")
        execute_process(COMMAND ${HELLO_DPKG_QUERY} -W "-f=\${source:Package} \${source:Version}" "${owner}"
                        OUTPUT_VARIABLE package ERROR_QUIET)
        string(STRIP "${package}" package)
        break()
      endif()
    endforeach()
  endif()
  set(${var} "${package}" PARENT_SCOPE)
endfunction()

# hello_expat_versions(HEADER LIBRARY UPSTREAM_VAR PACKAGE_VAR): expat's own
# version from its header, and the Debian package of the library.
function(hello_expat_versions header library upstream_var package_var)
  file(STRINGS "${header}" defines REGEX "^#define XML_(MAJOR|MINOR|MICRO)_VERSION [0-9]+")
  set(parts "")
  foreach(part MAJOR MINOR MICRO)
    string(REGEX MATCH "#define XML_${part}_VERSION ([0-9]+)" found "${defines}")
    list(APPEND parts "${CMAKE_MATCH_1}")
  endforeach()
  list(JOIN parts "." upstream)
  hello_debian_package("${library}" package)
  set(${upstream_var} "${upstream}" PARENT_SCOPE)
  set(${package_var} "${package}" PARENT_SCOPE)
endfunction()

# hello_check_expat(UPSTREAM PACKAGE): stops the build when that expat is
# known to be vulnerable.
function(hello_check_expat upstream package)
  set(remedy "Update it (on Debian: scripts/install-deps.sh, as root) and build again.")
  if(package)
    string(REGEX REPLACE "^[^ ]+ " "" version "${package}")
    set(minimum "")
    foreach(entry ${HELLO_EXPAT_FIXED_DEBIAN_VERSIONS})
      if(entry MATCHES "^${upstream}=(.+)$")
        set(minimum "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    if(minimum)
      execute_process(COMMAND dpkg --compare-versions "${version}" lt "${minimum}" RESULT_VARIABLE older)
      # dpkg answers by its exit status: 0 when the comparison holds.
      if(older EQUAL 0)
        message(FATAL_ERROR
          "expat ${upstream} (Debian source package ${package}) has known security faults, fixed in ${minimum}. ${remedy}")
      endif()
      return()
    endif()
  endif()
  if(upstream VERSION_LESS HELLO_EXPAT_FIXED_UPSTREAM_VERSION)
    message(FATAL_ERROR
      "expat ${upstream} has known security faults, fixed in ${HELLO_EXPAT_FIXED_UPSTREAM_VERSION}. ${remedy}")
  endif()
endfunction()

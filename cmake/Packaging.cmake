# Installation where Debian's web servers look for CGI programs, and a .deb
# that a Debian administrator can install without surprises.
include(GNUInstallDirs)

# /usr/lib/cgi-bin is the CGI directory of Debian's web servers, not a
# library directory: it is not GNUInstallDirs' (multiarch) libdir.
set(HELLO_CGI_INSTALL_DIR "lib/cgi-bin/hello" CACHE STRING "Directory of Hello.cgi, relative to the prefix")
set(HELLO_DOC_INSTALL_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/hello-soap" CACHE STRING "Documentation directory")
# Debian bookworm keeps system units under /lib (the merged-/usr rules).
set(HELLO_SYSTEMD_UNIT_DIR "/lib/systemd/system" CACHE STRING "Directory of the systemd units")
set(HELLO_CONFIG_DIR "${CMAKE_INSTALL_FULL_SYSCONFDIR}/hello-soap")
set(HELLO_PROGRAM_PATH "${CMAKE_INSTALL_PREFIX}/${HELLO_CGI_INSTALL_DIR}/Hello.cgi")

set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")

# The program's options and environment variables as the manual page and
# the service unit name them: the one place to correct them.
set(HELLO_OPTION_FASTCGI "--fastcgi")
set(HELLO_OPTION_WORKERS "--workers")
set(HELLO_OPTION_SOCKET_MODE "--socket-mode")
set(HELLO_OPTION_SOCKET_GROUP "--socket-group")
set(HELLO_OPTION_VERSION "--version")
set(HELLO_OPTION_HELP "--help")
set(HELLO_VARIABLE_MAX_REQUEST_BODY "HELLO_MAX_REQUEST_BODY")
set(HELLO_VARIABLE_MAX_REQUESTS "HELLO_FASTCGI_MAX_REQUESTS")
set(HELLO_VARIABLE_MAX_PARAMS "HELLO_FASTCGI_MAX_PARAMS")
set(HELLO_DEFAULT_MAX_PARAMS "65536")
set(HELLO_VARIABLE_TIMEOUT "HELLO_FASTCGI_TIMEOUT")
set(HELLO_DEFAULT_TIMEOUT "30")
set(HELLO_VARIABLE_WORKER "HELLO_FASTCGI_WORKER")
set(HELLO_MAN_DATE "2026-12-25")

set(package_source ${CMAKE_SOURCE_DIR}/packaging)
set(package_build ${CMAKE_BINARY_DIR}/package)
configure_file(${package_source}/Hello.cgi.8.in ${package_build}/Hello.cgi.8 @ONLY)
configure_file(${package_source}/hello-soap.service.in ${package_build}/hello-soap.service @ONLY)

# Debian compresses manual pages and changelogs with gzip -9n (no name, no
# time stamp: the same bytes at every build).
add_custom_command(
  OUTPUT ${package_build}/Hello.cgi.8.gz ${package_build}/changelog.gz
  COMMAND gzip -9nc ${package_build}/Hello.cgi.8 > ${package_build}/Hello.cgi.8.gz
  COMMAND gzip -9nc ${package_source}/changelog > ${package_build}/changelog.gz
  DEPENDS ${package_build}/Hello.cgi.8 ${package_source}/changelog
  VERBATIM)
add_custom_target(hello_package_documents ALL DEPENDS ${package_build}/Hello.cgi.8.gz ${package_build}/changelog.gz)

install(TARGETS hello_cgi RUNTIME DESTINATION ${HELLO_CGI_INSTALL_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${HELLO_DOC_INSTALL_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${HELLO_DOC_INSTALL_DIR}/docs)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${HELLO_DOC_INSTALL_DIR}/examples)
install(FILES ${package_build}/changelog.gz DESTINATION ${HELLO_DOC_INSTALL_DIR})
install(FILES ${package_build}/Hello.cgi.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)

# The port-list file is read from beside the program; the real one is the
# administrator's, under /etc (a conffile: kept on remove and on upgrade if
# changed, gone on purge), with a link to it beside the program.
install(FILES ${package_source}/Hello_WSDLADMIN.INI DESTINATION ${HELLO_CONFIG_DIR})
file(CREATE_LINK ${HELLO_CONFIG_DIR}/Hello_WSDLADMIN.INI ${package_build}/Hello_WSDLADMIN.INI SYMBOLIC)
install(FILES ${package_build}/Hello_WSDLADMIN.INI DESTINATION ${HELLO_CGI_INSTALL_DIR})

# The persistent mode under systemd and behind Apache or nginx.
install(FILES ${package_source}/hello-soap.socket ${package_build}/hello-soap.service
        DESTINATION ${HELLO_SYSTEMD_UNIT_DIR})
install(FILES ${package_source}/apache-hello-soap.conf DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/apache2/conf-available
        RENAME hello-soap.conf)
install(FILES ${package_source}/nginx-hello-soap.conf DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/nginx/snippets
        RENAME hello-soap.conf)
install(FILES ${package_source}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME hello-soap)

# What the static program was linked from: the linker's map of the link
# names every library member that went in, and the copyright file and the
# Built-Using field are written from it after each link, so that they name
# exactly those libraries (and a fix to one of them is known to need a
# rebuild).
if(NOT HELLO_SANITIZE AND NOT HELLO_FUZZ)
  target_link_options(hello_cgi PRIVATE "-Wl,-Map=${CMAKE_BINARY_DIR}/Hello.cgi.map")
  add_custom_command(
    OUTPUT ${package_build}/copyright ${package_build}/built-using
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/package-metadata.sh ${CMAKE_BINARY_DIR}/Hello.cgi.map ${CMAKE_SOURCE_DIR} ${package_build}
    DEPENDS hello_cgi ${CMAKE_SOURCE_DIR}/scripts/package-metadata.sh ${CMAKE_SOURCE_DIR}/scripts/linked-libraries.sh
            ${package_source}/copyright.head
    VERBATIM)
  add_custom_target(hello_package_metadata ALL DEPENDS ${package_build}/copyright ${package_build}/built-using)
  install(FILES ${package_build}/copyright DESTINATION ${HELLO_DOC_INSTALL_DIR})
endif()

set(CPACK_PACKAGE_NAME "hello-soap")
set(CPACK_PACKAGE_CONTACT "Hello SOAP service maintainers <hello-soap@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Hello SOAP web service, as a CGI program or FastCGI responder")
set(CPACK_PACKAGE_DESCRIPTION "A SOAP 1.1 web service whose interface IHello answers SayHello with
Hello World! Around it the program describes itself: an HTML service page,
a WS-Inspection document, a port-type list, a WSDL 1.1 document for each
interface, and a publishing service through the same endpoint.

It runs as a CGI program, one process per request, from Debian's CGI
directory (with Apache's stock configuration at /cgi-bin/hello/Hello.cgi/),
or as a long-lived FastCGI responder, started by systemd through socket
activation (the units are installed disabled) or by a web server.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "web")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# A static program: it needs nothing at run time; a web server to run it is
# the administrator's choice.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "apache2 | lighttpd | nginx")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${package_source}/conffiles ${package_source}/postinst ${package_source}/prerm ${package_source}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The program ships stripped; its debugging information goes to a package of
# its own (hello-soap-dbgsym, a .ddeb), found by build id, so that a crash
# report can be read. CPack strips the program itself when it takes the
# debugging information out, so it must get the program unstripped.
set(CPACK_STRIP_FILES FALSE)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# What CPack cannot do (the Built-Using field above all) is done to the
# packages once it has built them.
set(CPACK_HELLO_BUILT_USING_FILE ${package_build}/built-using)
set(CPACK_HELLO_FINISH_SCRIPT ${CMAKE_SOURCE_DIR}/scripts/finish-packages.sh)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/FinishPackages.cmake)
set(CPACK_GENERATOR "DEB")
include(CPack)

# Installation where Debian's web servers look for CGI programs, and a .deb.
include(GNUInstallDirs)

# /usr/lib/cgi-bin is the CGI directory of Debian's web servers, not a
# library directory: it is not GNUInstallDirs' (multiarch) libdir.
set(HELLO_CGI_INSTALL_DIR "lib/cgi-bin/hello" CACHE STRING "Directory of Hello.cgi, relative to the prefix")
set(HELLO_DOC_INSTALL_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/hello-soap" CACHE STRING "Documentation directory")

install(TARGETS hello_cgi RUNTIME DESTINATION ${HELLO_CGI_INSTALL_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${HELLO_DOC_INSTALL_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${HELLO_DOC_INSTALL_DIR}/examples)

set(CPACK_PACKAGE_NAME "hello-soap")
set(CPACK_PACKAGE_VERSION "1.0.0")
set(CPACK_PACKAGE_CONTACT "Hello SOAP service maintainers <hello-soap@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Hello SOAP web service, as a CGI program or FastCGI responder")
set(CPACK_PACKAGE_DESCRIPTION "A SOAP 1.1 service with its WSDL documents and service page. It runs as a CGI program (one process per request) under any web server's CGI directory, or as a long-lived FastCGI responder.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "web")
# A static program: it needs nothing at run time; a web server to run it is
# the administrator's choice.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "apache2 | lighttpd | nginx")
# The debugging information stays in the build tree.
set(CPACK_STRIP_FILES TRUE)
set(CPACK_GENERATOR "DEB")
include(CPack)

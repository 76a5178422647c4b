# SOAP::Lite builds a proxy from the WSDL document of IHello (service()) and
# calls SayHello through it.
add_test(NAME clients_soaplite_service
  COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-lighttpd.sh $<TARGET_FILE:hello_cgi>
          /usr/bin/perl ${CMAKE_CURRENT_LIST_DIR}/service_test.pl)
set_tests_properties(clients_soaplite_service PROPERTIES LABELS clients TIMEOUT 120)

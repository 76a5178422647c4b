#!/usr/bin/env bash
# gSOAP against Interop.cgi: wsdl2h reads the WSDL document through the web
# server, soapcpp2 generates the C++ proxy, the client is compiled against
# Debian's libgsoap++ and calls every operation.
#   gsoap_interop_test.sh WORKDIR      (HELLO_URL from with-lighttpd.sh)
# With HELLO_SOAP_VERSION=1.2, from the SOAP 1.2 description, with soapcpp2 -2:
# the proxy speaks SOAP 1.2 and its encoding.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$1
rm -rf "$work"
mkdir -p "$work"
cd "$work"
query= version=
if [[ ${HELLO_SOAP_VERSION:-} == 1.2 ]]; then
    query='?soap=1.2' version=-2
fi
wsdl2h -o interop.h "$HELLO_URL/wsdl/InteropTestPortType$query" >wsdl2h.log 2>&1 || { cat wsdl2h.log >&2; exit 1; }
soapcpp2 $version -j -C -L -x -I/usr/share/gsoap/import interop.h >soapcpp2.log 2>&1 || { cat soapcpp2.log >&2; exit 1; }
g++ -std=c++17 -O1 -w -I. -o client "$here/gsoap_interop_client.cpp" soapC.cpp soapInteropTestPortTypebindingProxy.cpp \
    -lgsoap++
./client

#!/usr/bin/env bash
# gSOAP against Interop.cgi, the suite's header and fault groups: wsdl2h and
# soapcpp2 generate one proxy from the WSDL document of InteropTestPortType
# (its SOAP_ENV__Header carries the struct entry the document declares, and
# the answer's, added) and
# one from that of SimpleRpcEncPortType; each client is compiled against
# Debian's libgsoap++ and calls its operations.
#   gsoap_headers_faults_test.sh WORKDIR      (HELLO_URL from with-lighttpd.sh)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$1
rm -rf "$work"
for part in headers faults; do
    port=InteropTestPortType
    [[ $part == faults ]] && port=SimpleRpcEncPortType
    mkdir -p "$work/$part"
    cd "$work/$part"
    wsdl2h -o proxy.h "$HELLO_URL/wsdl/$port" >wsdl2h.log 2>&1 || { cat wsdl2h.log >&2; exit 1; }
    # The document declares the request's entry only; the answer's entry is
    # added to the header structure by hand, as a gSOAP user would.
    if [[ $part == headers ]]; then
        grep -q 'ns2__echoMeStructRequest' proxy.h || { echo "no echoMeStructRequest in the header" >&2; exit 1; }
        sed -i 's|^\( *\)s__SOAPStruct\* *ns2__echoMeStructRequest *;|&\n\1s__SOAPStruct* ns2__echoMeStructResponse;|' proxy.h
    fi
    soapcpp2 -j -C -L -x -I/usr/share/gsoap/import proxy.h >soapcpp2.log 2>&1 || { cat soapcpp2.log >&2; exit 1; }
    g++ -std=c++17 -O1 -w -I. -o client "$here/gsoap_headers_faults_client_$part.cpp" \
        soapC.cpp "soap${port}bindingProxy.cpp" -lgsoap++
    ./client
done

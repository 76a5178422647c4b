#!/usr/bin/env bash
# Generates a gSOAP proxy (wsdl2h, soapcpp2 -2: SOAP 1.2) from the SOAP 1.2
# literal descriptions of the program behind HELLO_URL, compiles the client
# against it and runs it:
#   gsoap_soap12_test.sh WORK_DIR CLIENT_SOURCE
# Everything generated or compiled goes to WORK_DIR (in the build tree).
set -euo pipefail
work=$1
client=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work"
timeout 120 wsdl2h -o services.h "$HELLO_URL/wsdl/IHello?binding=literal&soap=1.2" "$HELLO_URL/wsdl/IWSDLPublish?binding=literal&soap=1.2" \
    >wsdl2h.log 2>&1 || { cat wsdl2h.log >&2; exit 1; }
timeout 120 soapcpp2 -2 -j -C -x -L -I/usr/share/gsoap/import services.h >soapcpp2.log 2>&1 || { cat soapcpp2.log >&2; exit 1; }
timeout 180 g++ -std=c++17 -O0 -I"$work" -o hello_client "$client" soapC.cpp soapIHellobindingProxy.cpp -lgsoap++
timeout 60 ./hello_client "$HELLO_URL"

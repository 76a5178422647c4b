#!/usr/bin/env bash
# Generates Perl classes with SOAP::WSDL's wsdl2perl from the literal
# descriptions of the program behind HELLO_URL and runs the client on them:
#   soapwsdl_test.sh WORK_DIR CLIENT_SCRIPT
# Everything generated goes to WORK_DIR (in the build tree).
set -euo pipefail
work=$1
client=$2
rm -rf "$work"
mkdir -p "$work/lib"
for spec in Hello:IHello Publish:IWSDLPublish; do
    timeout 120 wsdl2perl -b "$work/lib" -p "${spec%%:*}" "$HELLO_URL/wsdl/${spec#*:}?binding=literal" >"$work/wsdl2perl.log" 2>&1 ||
        { cat "$work/wsdl2perl.log" >&2; exit 1; }
done
timeout 60 /usr/bin/perl "$client" "$work/lib"

#!/usr/bin/env bash
# Mono against Interop.cgi: `wsdl` generates the C# proxy from the WSDL
# document through the web server, mcs compiles it with the client, and the
# client calls every operation.
#   mono_interop_test.sh WORKDIR      (HELLO_URL from with-lighttpd.sh)
# With HELLO_SOAP_VERSION=1.2, from the SOAP 1.2 description, with
# -protocol:Soap12: the proxy speaks SOAP 1.2.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$1
rm -rf "$work"
mkdir -p "$work"
cd "$work"
# Its warnings say what rpc/encoded is not (WS-I Basic Profile); the proxy
# is written all the same.
query= protocol=
if [[ ${HELLO_SOAP_VERSION:-} == 1.2 ]]; then
    query='?soap=1.2' protocol=-protocol:Soap12
fi
wsdl -nologo $protocol -out:Interop.cs "$HELLO_URL/wsdl/InteropTestPortType$query" >wsdl.log 2>&1 || { cat wsdl.log >&2; exit 1; }
[[ -s Interop.cs ]] || { cat wsdl.log >&2; exit 1; }
mcs -nologo -r:System.Web.Services -out:client.exe Interop.cs "$here/MonoInteropClient.cs" >mcs.log 2>&1 ||
    { cat mcs.log >&2; exit 1; }
mono client.exe

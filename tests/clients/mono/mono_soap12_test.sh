#!/usr/bin/env bash
# Generates ASMX proxies with Mono's wsdl -protocol:Soap12 from the SOAP 1.2
# literal descriptions of the program behind HELLO_URL, compiles the client
# against them with mcs and runs it:
#   mono_soap12_test.sh WORK_DIR CLIENT_SOURCE
# Everything generated or compiled goes to WORK_DIR (in the build tree).
set -euo pipefail
work=$1
client=$2
rm -rf "$work"
mkdir -p "$work"
# Mono keeps its per-user state under HOME: give it the work directory.
export HOME=$work XDG_CONFIG_HOME=$work/.config
for spec in Hello:IHello Publish:IWSDLPublish; do
    timeout 120 wsdl -nologo -protocol:Soap12 -namespace:"${spec%%:*}" -out:"$work/${spec%%:*}.cs" "$HELLO_URL/wsdl/${spec#*:}?binding=literal&soap=1.2"
done
timeout 120 mcs -nologo -warnaserror- -r:System.Web.Services.dll -r:System.Xml.dll -out:"$work/HelloClient.exe" \
    "$client" "$work/Hello.cs" "$work/Publish.cs"
timeout 60 mono "$work/HelloClient.exe" "$HELLO_URL"

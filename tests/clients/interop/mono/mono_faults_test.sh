#!/usr/bin/env bash
# Mono's `wsdl` generates the proxy of SimpleRpcEncPortType from its
# document/literal description behind HELLO_URL, mcs compiles the client
# against it, and the client checks the detail of every fault it reads.
#   mono_faults_test.sh WORK_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$1
rm -rf "$work"
mkdir -p "$work"
# Mono keeps its per-user state under HOME: give it the work directory.
export HOME=$work XDG_CONFIG_HOME=$work/.config
timeout 120 wsdl -nologo -out:"$work/Simple.cs" "$HELLO_URL/wsdl/SimpleRpcEncPortType?binding=literal" \
    >"$work/wsdl.log" 2>&1 || { cat "$work/wsdl.log" >&2; exit 1; }
timeout 120 mcs -nologo -r:System.Web.Services.dll -r:System.Xml.dll -out:"$work/client.exe" \
    "$here/MonoFaultsClient.cs" "$work/Simple.cs" >"$work/mcs.log" 2>&1 || { cat "$work/mcs.log" >&2; exit 1; }
timeout 60 mono "$work/client.exe" "$HELLO_URL"

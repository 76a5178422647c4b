#!/usr/bin/env bash
# wsimport generates the JAX-WS proxy of SimpleRpcEncPortType from its
# document/literal description behind HELLO_URL; the client is compiled
# against it and checks the typed exceptions its faults become.
#   jaxws_faults_test.sh WORK_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$1
rm -rf "$work"
mkdir -p "$work/src" "$work/classes"
java_dir=/usr/share/java
# Each namespace its own package: the fault elements of two namespaces share
# a name.
timeout 120 wsimport -quiet -keep -Xnocompile -s "$work/src" -d "$work/src" \
    "$HELLO_URL/wsdl/SimpleRpcEncPortType?binding=literal"
classpath="$java_dir/jaxws-api.jar:$java_dir/jaxb-api.jar:$java_dir/javax.activation.jar:$java_dir/jaxws-rt.jar"
# shellcheck disable=SC2046 # one word per generated file
timeout 120 javac -encoding UTF-8 -nowarn -cp "$classpath" -d "$work/classes" "$here/FaultsClient.java" \
    $(find "$work/src" -name '*.java')
timeout 60 java -cp "$classpath:$work/classes" FaultsClient "$HELLO_URL"

#!/usr/bin/env bash
# Generates JAX-WS proxies with wsimport from the literal descriptions of
# the program behind HELLO_URL, compiles the client against them and runs it:
#   jaxws_test.sh WORK_DIR CLIENT_SOURCE
# Everything generated or compiled goes to WORK_DIR (in the build tree).
set -euo pipefail
work=$1
client=$2
rm -rf "$work"
mkdir -p "$work/src" "$work/classes"
java_dir=/usr/share/java
for spec in hello:IHello publish:IWSDLPublish; do
    timeout 120 wsimport -quiet -keep -Xnocompile -p "${spec%%:*}" -s "$work/src" -d "$work/src" \
        "$HELLO_URL/wsdl/${spec#*:}?binding=literal"
done
classpath="$java_dir/jaxws-api.jar:$java_dir/jaxb-api.jar:$java_dir/javax.activation.jar:$java_dir/jaxws-rt.jar"
timeout 120 javac -encoding UTF-8 -nowarn -cp "$classpath" -d "$work/classes" "$client" $(find "$work/src" -name '*.java')
timeout 60 java -cp "$classpath:$work/classes" HelloClient "$HELLO_URL"

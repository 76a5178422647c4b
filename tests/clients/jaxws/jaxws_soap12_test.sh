#!/usr/bin/env bash
# Generates JAX-WS proxies with wsimport (-extension: SOAP 1.2 bindings) from
# the SOAP 1.2 literal descriptions of the program behind HELLO_URL, compiles
# the client against them and runs it:
#   jaxws_soap12_test.sh WORK_DIR CLIENT_SOURCE
# Everything generated or compiled goes to WORK_DIR (in the build tree).
set -euo pipefail
work=$1
client=$2
rm -rf "$work"
mkdir -p "$work/src" "$work/classes"
java_dir=/usr/share/java
for spec in hello:IHello publish:IWSDLPublish; do
    timeout 120 wsimport -quiet -extension -keep -Xnocompile -p "${spec%%:*}" -s "$work/src" -d "$work/src" \
        "$HELLO_URL/wsdl/${spec#*:}?binding=literal&soap=1.2"
done
classpath="$java_dir/jaxws-api.jar:$java_dir/jaxb-api.jar:$java_dir/javax.activation.jar:$java_dir/jaxws-rt.jar"
timeout 120 javac -encoding UTF-8 -nowarn -cp "$classpath" -d "$work/classes" "$client" $(find "$work/src" -name '*.java')
timeout 60 java -cp "$classpath:$work/classes" Soap12HelloClient "$HELLO_URL"

#!/usr/bin/env bash
# Real HTTP requests through lighttpd (run under with-lighttpd.sh, which sets
# HELLO_URL):  smoke_test.sh HELLO_CGI SAYHELLO_ENVELOPE
# The bytes a client receives must be the ones the program writes, with the
# CGI framing turned into an HTTP response by the server.
set -euo pipefail

cgi=$1
envelope=$2
: "${HELLO_URL:?run under with-lighttpd.sh}"
hostport=${HELLO_URL#http://}
hostport=${hostport%%/*}
port=${hostport##*:}
# shellcheck source=../../support/test-lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../support/test-lib.sh"
make_work smoke

# request NAME CURL-ARGS... : headers to NAME.h, body to NAME.b, status code out.
request() {
    local name=$1
    shift
    curl -sS --max-time 20 -D "$work/$name.h" -o "$work/$name.b" -w '%{http_code}' "$@"
}

header() {  # header NAME FIELD: the field's value, without CR
    grep -i "^$2:" "$work/$1.h" | head -n1 | cut -d: -f2- | sed 's/^ *//; s/\r$//'
}

expect() {  # expect WHAT ACTUAL WANTED
    [[ $2 == "$3" ]] || fail "$1: got '$2', want '$3'"
}

# The service page, compared byte for byte with what the program writes for
# the same request when run directly.
code=$(request root "$HELLO_URL/")
expect "GET / status" "$code" 200
expect "GET / content type" "$(header root Content-Type)" "text/html; charset=windows-1252"
expect "GET / content length" "$(header root Content-Length)" "$(stat -c %s "$work/root.b")"
env -i SERVER_PROTOCOL= REQUEST_METHOD=GET PATH_INFO=/ SCRIPT_NAME=/Hello.cgi \
    HTTP_HOST="$hostport" SERVER_NAME=127.0.0.1 SERVER_PORT="$port" "$cgi" >"$work/direct.b"
cmp -s "$work/root.b" "$work/direct.b" || fail "GET / body differs from the program's own output"

# Path info reaches the program: the WSDL document of IHello.
code=$(request wsdl "$HELLO_URL/wsdl/IHello")
expect "GET /wsdl/IHello status" "$code" 200
expect "GET /wsdl/IHello content type" "$(header wsdl Content-Type)" 'text/xml; charset="utf-8"'
grep -q 'IHello' "$work/wsdl.b" || fail "GET /wsdl/IHello: no IHello in the document"

# A SOAP call, end to end.
code=$(request soap -H 'Content-Type: text/xml' -H 'SOAPAction: "urn:HelloIntf-IHello#SayHello"' \
    --data-binary @"$envelope" "$HELLO_URL/soap/IHello")
expect "POST /soap/IHello status" "$code" 200
expect "POST /soap/IHello content type" "$(header soap Content-Type)" 'text/xml; charset="utf-8"'
grep -q '>Hello World!<' "$work/soap.b" || fail "POST /soap/IHello: no Hello World!"

# The SOAP endpoint answers only POST: a GET there is the service page.
code=$(request soapget "$HELLO_URL/soap/IHello")
expect "GET /soap/IHello status" "$code" 200
cmp -s "$work/root.b" "$work/soapget.b" || fail "GET /soap/IHello is not the service page"

# Nothing but the program is served.
code=$(request other "${HELLO_URL%/Hello.cgi}/lighttpd.conf")
expect "GET /lighttpd.conf status" "$code" 403

((failures == 0)) || exit 1
echo "smoke: all requests answered as expected"

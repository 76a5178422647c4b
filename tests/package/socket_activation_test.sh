#!/usr/bin/env bash
# The persistent mode as hello-soap.service runs it, started through socket
# activation: systemd-socket-activate stands in for systemd (it listens on
# the socket, then runs the service's command with LISTEN_FDS and
# LISTEN_PID set and the socket on descriptor 3). The command line and the
# environment are the unit's, with the program taken from the build tree.
# Answers through the socket are the CGI answers, byte for byte; SIGTERM
# ends the service with status 0.
#   socket_activation_test.sh HELLO_CGI SERVICE_UNIT SAYHELLO_ENVELOPE
set -euo pipefail

cgi=$(realpath "$1")
unit=$2
envelope=$3
# shellcheck source=../support/test-lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/test-lib.sh"
make_work activation

activate=$(command -v systemd-socket-activate || true)
[[ -n $activate ]] || { echo "socket_activation_test.sh: systemd-socket-activate is not installed" >&2; exit 1; }
command -v cgi-fcgi >/dev/null || { echo "socket_activation_test.sh: cgi-fcgi is not installed" >&2; exit 1; }

# The unit's command and environment.
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[[ -n $exec_start ]] || { echo "socket_activation_test.sh: no ExecStart in $unit" >&2; exit 1; }
read -ra command <<<"$exec_start"
command[0]=$cgi
environment=()
while IFS= read -r line; do environment+=(-E "$line"); done < <(sed -n 's/^Environment=//p' "$unit")

socket=$work/hello.sock
"$activate" -l "$socket" "${environment[@]}" -- "${command[@]}" </dev/null >"$work/service.out" 2>"$work/service.err" &
service=$!
started+=("$service")
for _ in $(seq 1 100); do [[ -S $socket ]] && break; sleep 0.05; done
[[ -S $socket ]] || { echo "socket_activation_test.sh: no socket" >&2; cat "$work/service.err" >&2; exit 1; }

# ask NAME ENV...: the same request as CGI and through the socket.
ask() {
    local name=$1 body=/dev/null
    shift
    local env=(SERVER_PROTOCOL=HTTP/1.1 GATEWAY_INTERFACE=CGI/1.1 SCRIPT_NAME=/Hello.cgi SERVER_NAME=localhost
               SERVER_PORT=80 HTTP_HOST=localhost "$@")
    [[ " $* " == *" REQUEST_METHOD=POST "* ]] && body=$envelope
    env -i "${env[@]}" "$cgi" <"$body" >"$work/cgi.out"
    env -i "${env[@]}" cgi-fcgi -bind -connect "$socket" <"$body" >"$work/fastcgi.out" ||
        { fail "$name: cgi-fcgi failed"; return; }
    cmp -s "$work/cgi.out" "$work/fastcgi.out" || fail "$name: the answer through the socket differs from CGI's"
}
ask "the WSDL of IHello" REQUEST_METHOD=GET PATH_INFO=/wsdl/IHello
ask "SayHello" REQUEST_METHOD=POST PATH_INFO=/soap/IHello CONTENT_TYPE=text/xml \
    CONTENT_LENGTH="$(stat -c %s "$envelope")" 'HTTP_SOAPACTION="urn:HelloIntf-IHello#SayHello"'
grep -q '>Hello World!<' "$work/fastcgi.out" || fail "SayHello through the socket: $(cat "$work/fastcgi.out")"
ask "the service page" REQUEST_METHOD=GET PATH_INFO=/

kill -TERM "$service" 2>/dev/null || true
status=0
wait "$service" || status=$?
forget "$service"
((status == 0)) || fail "the service exited $status on SIGTERM: $(cat "$work/service.err")"

((failures == 0)) || exit 1
echo "socket activation: the unit's command answers through the activated socket as CGI does, and stops on SIGTERM"

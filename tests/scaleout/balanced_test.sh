#!/usr/bin/env bash
# nginx in front of three FastCGI instances (scripts/serve-balanced.sh):
# requests spread over the instances, the documents name the balancer, and
# an instance killed mid-run costs only the requests it was answering.
#   balanced_test.sh BUILD_DIR SAYHELLO_ENVELOPE
set -euo pipefail

build=$1
envelope=$2
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=../support/test-lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/test-lib.sh"
make_work balanced-test
server=""

# A port another process holds makes nginx fail: try another.
for _ in $(seq 1 10); do
    port=$((20000 + RANDOM % 40000))
    rm -rf "$work/server"
    HELLO_BALANCED_DIR=$work/server "$root/scripts/serve-balanced.sh" "$build" "$port" 3 \
        </dev/null >"$work/serve.log" 2>&1 &
    server=$!
    started+=("$server")
    for _ in $(seq 1 100); do
        [[ -e $work/server/ready ]] && break
        kill -0 "$server" 2>/dev/null || break
        sleep 0.05
    done
    [[ -e $work/server/ready ]] && curl -sf -o /dev/null "http://127.0.0.1:$port/Hello.cgi/" && break
    kill -TERM "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    forget "$server"
    server=""
done
[[ -n $server ]] || { echo "balanced_test.sh: the balanced setup did not start" >&2; cat "$work/serve.log" >&2; exit 1; }
url=http://127.0.0.1:$port/Hello.cgi
mapfile -t instances <"$work/server/instances"

# Spread: every instance answers some of 60 requests.
for _ in $(seq 1 60); do curl -sf -o /dev/null "$url/wsdl/IHello" || fail "GET /wsdl/IHello failed"; done
for line in "${instances[@]}"; do
    p=${line%% *}
    n=$(grep -c "^127.0.0.1:$p 200 " "$work/server/access.log" || true)
    ((n >= 5)) || fail "instance on port $p answered $n of 60 requests"
done

# The documents name the address the client used, never a backend's (a
# Host without a port gets the balancer's port, as with CGI).
wsdl=$(curl -sf "$url/wsdl/IHello")
grep -q "location=\"http://127.0.0.1:$port/Hello.cgi/soap/IHello\"" <<<"$wsdl" || fail "WSDL does not name the balancer: $wsdl"
named=$(curl -sf -H 'Host: hello.example' "$url/wsdl/IHello")
grep -q "location=\"http://hello.example:$port/Hello.cgi/soap/IHello\"" <<<"$named" || fail "WSDL does not follow the Host header: $named"
for line in "${instances[@]}"; do
    grep -q ":${line%% *}/" <<<"$wsdl$named" && fail "WSDL names backend port ${line%% *}"
done
page=$(curl -sf "$url/")
grep -q "http://127.0.0.1:$port/Hello.cgi/wsdl/IHello" <<<"$page" || fail "the service page does not link through the balancer"

# Four clients, 100 calls each; one instance is killed while they run.
client() {
    for i in $(seq 1 100); do
        body=$(curl -s --max-time 10 -H 'Content-Type: text/xml' \
            -H 'SOAPAction: "urn:HelloIntf-IHello#SayHello"' --data-binary @"$envelope" "$url/soap/IHello" || true)
        if grep -q '>Hello World!<' <<<"$body"; then echo "$i ok"; else echo "$i lost"; fi
    done >"$work/client$1"
}
for c in 1 2 3 4; do client $c & done
clients=$(jobs -p | grep -vx "$server" || true)
sleep 0.3
victim=${instances[0]#* }
kill -KILL "$victim"
wait $clients
lost=$(cat "$work"/client? | grep -c lost || true)
answered=$(cat "$work"/client? | grep -c ok || true)
echo "balanced: $answered answered, $lost lost after killing instance $victim"
((lost <= 4)) || fail "$lost requests lost; at most the 4 in flight may be"
((answered + lost == 400)) || fail "only $((answered + lost)) of 400 calls ran"
# The clients were still calling after the kill, and those calls were answered.
for c in 1 2 3 4; do
    tail -n 20 "$work/client$c" | grep -q lost && fail "client $c lost calls after the instance was gone"
done
grep -q "^127.0.0.1:${instances[0]%% *} 200 \"POST" "$work/server/access.log" ||
    echo "note: the killed instance had answered no call before it went (killed early)"

# Stopping leaves nothing behind.
pids=$(cut -d' ' -f2 "$work/server/instances")
nginx_pid=$(cat "$work/server/nginx.pid")
kill -TERM "$server"
wait "$server" || fail "serve-balanced.sh did not exit 0 on SIGTERM"
forget "$server"
server=""
for pid in $pids $nginx_pid; do
    kill -0 "$pid" 2>/dev/null && fail "process $pid still running after the stop"
done

((failures == 0)) || exit 1
echo "balanced: all checks passed"

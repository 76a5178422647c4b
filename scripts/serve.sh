#!/usr/bin/env bash
# Serves BUILD/Hello.cgi through lighttpd in the foreground until Ctrl-C.
#   serve.sh [BUILD] [PORT]    (defaults: build, $PORT or 8080)
# MODE=cgi (the default) runs one process per request; MODE=fastcgi has
# lighttpd run long-lived FastCGI instances; MODE=balanced puts nginx in
# front of several instances, each listening on a port of its own
# (scripts/serve-balanced.sh).
# SIGINT or SIGTERM stops the server and everything it started, then the
# script exits 0; a server that fails or ends by itself makes it fail.
# HELLO_SERVE_STOP_WITH=PID: stop as well when process PID is told to stop
# or goes away (`make serve` sets it to make's own process: see below).
set -euo pipefail

build=${1:-build}
port=${2:-${PORT:-8080}}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mode=${MODE:-cgi}
case $mode in
    cgi | fastcgi)
        export HELLO_SERVE_MODE=$mode
        lighttpd=$(command -v lighttpd || echo /usr/sbin/lighttpd)
        [[ -x $lighttpd ]] || { echo "serve.sh: lighttpd is not installed" >&2; exit 1; }
        "$here/lighttpd-conf.sh" "$build/Hello.cgi" "$port" "$build"
        echo "Hello SOAP service ($mode): http://127.0.0.1:$port/Hello.cgi/"
        echo "  WSDL of IHello:   http://127.0.0.1:$port/Hello.cgi/wsdl/IHello"
        echo "(configuration: $build/lighttpd.conf; Ctrl-C stops the server)"
        server=("$lighttpd" -D -f "$build/lighttpd.conf")
        ;;
    balanced) server=("$here/serve-balanced.sh" "$build" "$port") ;;
    *) echo "serve.sh: unknown MODE '$mode' (cgi, fastcgi or balanced)" >&2; exit 2 ;;
esac

# The server runs as a child rather than in this script's place, so that a
# signal to this script reaches it whoever sends it: Ctrl-C signals the
# whole process group, `kill` only this process.
server_pid=""
watcher_pid=""
stop() {
    trap - INT TERM HUP
    [[ -n $watcher_pid ]] && { kill -TERM "$watcher_pid" 2>/dev/null || true; }
    if [[ -n $server_pid ]]; then
        kill -TERM "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    exit 0
}
trap stop INT TERM HUP

"${server[@]}" &
server_pid=$!

# make, sent SIGINT or SIGTERM, waits for its recipe to end instead of
# passing the signal on (it counts on the terminal having signalled the whole
# group). While it handles one, that signal is blocked in its mask: seen
# there twice in a row (not a passing moment), or make gone, this script
# stops.
if [[ -n ${HELLO_SERVE_STOP_WITH:-} ]]; then
    (
        parent=$HELLO_SERVE_STOP_WITH
        stopping=$(((1 << 1) | (1 << 14)))   # SIGINT (2) and SIGTERM (15): bit N-1
        seen=0
        while mask=$(awk '$1 == "SigBlk:" { print $2 }' "/proc/$parent/status" 2>/dev/null) && [[ -n $mask ]]; do
            if (((16#$mask & stopping) != 0)); then
                ((++seen >= 2)) && break
            else
                seen=0
            fi
            sleep 0.1
        done
        kill -TERM $$
    ) &
    watcher_pid=$!
fi

status=0
wait "$server_pid" || status=$?
server_pid=""
[[ -n $watcher_pid ]] && { kill -TERM "$watcher_pid" 2>/dev/null || true; }
echo "serve.sh: the server ended by itself (status $status)" >&2
exit $((status == 0 ? 1 : status))

#!/usr/bin/env bash
# Runs a command against a real lighttpd serving a given Hello.cgi:
#   with-lighttpd.sh HELLO_CGI COMMAND [ARG...]
# Starts lighttpd with the project's configuration on a free 127.0.0.1 port,
# exports HELLO_URL=http://127.0.0.1:PORT/Hello.cgi (the program's own name
# for another program, such as Interop.cgi), runs COMMAND, stops the
# server and exits with COMMAND's status. The server's error log is shown
# when COMMAND fails.
set -euo pipefail

if (($# < 2)); then
    echo "usage: with-lighttpd.sh HELLO_CGI COMMAND [ARG...]" >&2
    exit 2
fi
cgi=$1
shift
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
lighttpd=$(command -v lighttpd || echo /usr/sbin/lighttpd)
[[ -x $lighttpd ]] || { echo "with-lighttpd.sh: lighttpd is not installed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/hello-lighttpd-XXXXXX")
pid=""
cleanup() {
    if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A port that another process holds makes lighttpd exit at once: try
# another. It is ready once it reports having started, which it does only
# after binding its own socket (asking the port over HTTP could reach the
# other process).
started=""
for _ in $(seq 1 30); do
    port=$((20000 + RANDOM % 40000))
    "$root/scripts/lighttpd-conf.sh" "$cgi" "$port" "$work" "$work/error.log"
    : >"$work/error.log"
    "$lighttpd" -D -f "$work/lighttpd.conf" </dev/null >>"$work/error.log" 2>&1 &
    pid=$!
    for _ in $(seq 1 200); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid" 2>/dev/null || true
            pid=""
            break
        fi
        if grep -q "server started" "$work/error.log"; then
            started=yes
            break
        fi
        sleep 0.05
    done
    [[ -n $started ]] && break
    if [[ -n $pid ]]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        pid=""
    fi
done
if [[ -z $started ]]; then
    echo "with-lighttpd.sh: lighttpd did not start" >&2
    cat "$work/error.log" >&2 || true
    exit 1
fi

export HELLO_URL="http://127.0.0.1:$port/$(basename "$(realpath "$cgi")")"
status=0
"$@" || status=$?
if ((status != 0)); then
    echo "with-lighttpd.sh: '$*' failed with status $status; lighttpd log:" >&2
    cat "$work/error.log" >&2 || true
fi
exit "$status"

#!/usr/bin/env bash
# The FastCGI service under load through lighttpd (which starts it itself,
# the socket on standard input) and through nginx (the balanced setup of
# scripts/serve-balanced.sh), every answer checked: workers recycled every
# 100 requests and SIGHUP lose no request, a worker killed with SIGKILL
# loses at most the requests it was answering, and SIGTERM loses none that
# reached the service before it.
#   resilience_test.sh BUILD_DIR SAYHELLO_ENVELOPE [SECONDS]
set -euo pipefail

build=$(realpath "$1")
envelope=$(realpath "$2")
seconds=${3:-4}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/hello-resilience-XXXXXX")
chmod 755 "$work"
server=""
cleanup() {
    if [[ -n $server ]] && kill -0 "$server" 2>/dev/null; then
        kill -TERM "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
clients=4
export HELLO_FASTCGI_MAX_REQUESTS=100

# The workers of supervisor $1.
workers() { cat "/proc/$1/task/$1/children" 2>/dev/null || true; }

# count FILE AWK-CONDITION: requests of the load's report that match.
count() { awk "$2 { n++ } END { print n + 0 }" "$1"; }

# chaos NAME URL SUPERVISOR...: the load, with SIGHUP and SIGKILL on the way.
chaos() {
    local name=$1 url=$2
    shift 2
    local supervisors=("$@") report=$work/$name-chaos
    /usr/bin/python3 "$here/fastcgi_load.py" "$url" "$envelope" "$seconds" "$clients" "$report" &
    local load=$!
    sleep 1
    for s in "${supervisors[@]}"; do kill -HUP "$s" || fail "$name: the service $s is gone"; done
    sleep 0.5
    # A worker lives a few hundred milliseconds here (recycled every 100
    # requests): the one picked may have ended before the signal reaches it,
    # and then another is picked.
    local victim="" candidate
    for _ in $(seq 1 50); do
        candidate=$(workers "${supervisors[0]}" | awk '{ print $1 }')
        if [[ -n $candidate ]] && kill -KILL "$candidate" 2>/dev/null; then
            victim=$candidate
            break
        fi
        sleep 0.01
    done
    [[ -n $victim ]] || fail "$name: no worker to kill"
    sleep 0.5
    for s in "${supervisors[@]}"; do kill -HUP "$s" || fail "$name: the service $s is gone"; done
    wait "$load" || fail "$name: the load client failed"
    local total wrong
    total=$(count "$report" 1)
    wrong=$(count "$report" '$4 != "ok"')
    echo "$name: $total requests through recycling every 100, two SIGHUPs and a SIGKILL; $wrong not answered right"
    ((total > 200)) || fail "$name: only $total requests ran"
    # At most what the killed worker was answering: one per client.
    ((wrong <= clients)) || fail "$name: $wrong requests lost"
    for s in "${supervisors[@]}"; do
        kill -0 "$s" 2>/dev/null || fail "$name: the service $s ended"
    done
}

# stop NAME URL SUPERVISOR: the load, and SIGTERM to the service on the way.
stop() {
    local name=$1 url=$2 supervisor=$3
    local report=$work/$name-stop
    /usr/bin/python3 "$here/fastcgi_load.py" "$url" "$envelope" 2 "$clients" "$report" &
    local load=$!
    sleep 1
    local at
    at=$(date +%s.%N)
    kill -TERM "$supervisor"
    for _ in $(seq 1 200); do kill -0 "$supervisor" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$supervisor" 2>/dev/null && fail "$name: the service did not end on SIGTERM"
    wait "$load" || fail "$name: the load client failed"
    local before lost
    # Begun well before the signal: those reached the service.
    before=$(count "$report" "\$1 < $at - 0.05")
    lost=$(count "$report" "\$1 < $at - 0.05 && \$4 != \"ok\"")
    echo "$name: SIGTERM with $before requests made before it; $lost of them not answered right"
    ((before > 20)) || fail "$name: only $before requests before SIGTERM"
    ((lost == 0)) || fail "$name: $lost requests lost on SIGTERM"
}

# ---------------------------------------------------------------- lighttpd
cp "$build/Hello.cgi" "$work/Hello.cgi"
program=$work/Hello.cgi
# The supervisors lighttpd started: the copy's processes whose parent is not.
supervisors() {
    for p in /proc/[0-9]*; do
        [[ $(readlink "$p/exe" 2>/dev/null) == "$program" ]] || continue
        parent=$(awk '{ print $4 }' "$p/stat" 2>/dev/null) || continue
        [[ $(readlink "/proc/$parent/exe" 2>/dev/null) == "$program" ]] || echo "${p#/proc/}"
    done
}
lighttpd_checks() {
    local found
    mapfile -t found < <(supervisors)
    ((${#found[@]} == 2)) || { fail "lighttpd: ${#found[@]} services instead of 2"; return; }
    chaos lighttpd "$HELLO_URL" "${found[@]}"
    stop lighttpd "$HELLO_URL" "${found[0]}"
}
export -f supervisors workers count chaos stop fail lighttpd_checks
export here envelope seconds clients work program failures
HELLO_SERVE_MODE=fastcgi HELLO_FASTCGI_PROCS=2 "$root/tests/support/with-lighttpd.sh" "$program" \
    bash -c 'lighttpd_checks; exit $((failures > 0))' || failures=$((failures + 1))

# ------------------------------------------------------------------- nginx
# Whether every instance of the balanced setup still runs.
instances_alive() {
    local pid
    while read -r _ pid; do kill -0 "$pid" 2>/dev/null || return 1; done <"$work/nginx/instances"
}
for _ in $(seq 1 10); do
    port=$((20000 + RANDOM % 40000))
    rm -rf "$work/nginx"
    HELLO_WORKERS=2 HELLO_BALANCED_DIR=$work/nginx "$root/scripts/serve-balanced.sh" "$build" "$port" 3 \
        </dev/null >"$work/serve.log" 2>&1 &
    server=$!
    # Slow on a loaded machine (nginx tries a port it cannot bind for 2.5 s).
    for _ in $(seq 1 400); do
        [[ -e $work/nginx/ready ]] && break
        kill -0 "$server" 2>/dev/null || break
        sleep 0.05
    done
    # An instance whose port was taken may fail only after the setup has
    # looked at it: every instance must still run, or the setup is tried again.
    [[ -e $work/nginx/ready ]] && curl -sf -o /dev/null "http://127.0.0.1:$port/Hello.cgi/" && instances_alive && break
    kill -TERM "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=""
done
[[ -n $server ]] || { echo "resilience_test.sh: the balanced setup did not start" >&2; cat "$work/serve.log" >&2; exit 1; }
mapfile -t instances < <(cut -d' ' -f2 "$work/nginx/instances")
chaos nginx "http://127.0.0.1:$port/Hello.cgi" "${instances[@]}"
# One instance stops: nginx turns to the others, and nothing is lost.
stop nginx "http://127.0.0.1:$port/Hello.cgi" "${instances[0]}"
kill -TERM "$server"
wait "$server" || fail "serve-balanced.sh did not exit 0 on SIGTERM"
server=""
# Besides the kill's report, only ports found taken at the start (tried again).
tr -d "\r" <"$work/nginx/instances.log" | grep -v "^$" | grep -v "killed by signal 9\|^Exception EFastCgiError\|Address already in use" &&
    fail "the instances wrote more than the kill's report"

((failures == 0)) || exit 1
echo "resilience: all checks passed"

#!/usr/bin/env bash
# `make serve`, run as the README says (only the build step is skipped, with
# make -o build, since the test runs beside the build): in every mode,
# SIGTERM or SIGINT sent to make itself stops everything it started, and a
# failure to start (a port another process holds) ends make with a failure.
#   serve_test.sh SOURCE_DIR HELLO_CGI
set -euo pipefail

root=$(realpath "$1")
cgi=$(realpath "$2")
# shellcheck source=../support/test-lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/test-lib.sh"
make_work serve-test
chmod 755 "$work"

# PID and every process below it, as they stand now.
descendants() {
    local pid=$1 child
    echo "$pid"
    for child in $(ps -o pid= --ppid "$pid" 2>/dev/null); do descendants "$child"; done
}

# make in a session of its own, as from a terminal: SIGINT and SIGQUIT not
# ignored (a background job of this script would have them ignored), its
# build directory a scratch one that holds only the program.
mkdir -p "$work/build"
ln -s "$cgi" "$work/build/Hello.cgi"
start_make() {  # start_make MODE PORT LOG
    /usr/bin/perl -e '$SIG{INT} = $SIG{QUIT} = "DEFAULT"; exec @ARGV or die' \
        setsid make -C "$root" -o build serve MODE="$1" PORT="$2" BUILD="$work/build" </dev/null >"$3" 2>&1 &
    make_pid=$!
    started+=("$make_pid")
}

# stop_check MODE SIGNAL: the server answers, then SIGNAL to make stops it
# and every process it started.
stop_check() {
    local mode=$1 signal=$2 port log=$work/$1-$2.log ready="" pids pid left
    # A port that looked free may be taken before the server binds it
    # (other tests run beside this one): make then fails, and another is tried.
    for _ in $(seq 1 5); do
        port=$(free_port)
        start_make "$mode" "$port" "$log"
        for _ in $(seq 1 200); do
            curl -sf -o /dev/null "http://127.0.0.1:$port/Hello.cgi/" && { ready=yes; break; }
            kill -0 "$make_pid" 2>/dev/null || break
            sleep 0.05
        done
        [[ -n $ready ]] && break
        kill -TERM "$make_pid" 2>/dev/null || true
        wait "$make_pid" 2>/dev/null || true
    done
    [[ -n $ready ]] || { fail "make serve MODE=$mode did not start: $(cat "$log")"; return; }
    # In FastCGI mode lighttpd starts its responders; wait for them to be
    # there before taking the census.
    sleep 0.3
    pids=$(descendants "$make_pid")
    kill "-$signal" "$make_pid"
    for _ in $(seq 1 100); do kill -0 "$make_pid" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$make_pid" 2>/dev/null; then
        fail "MODE=$mode: make still running 5 s after SIG$signal"
    fi
    left=""
    for _ in $(seq 1 100); do
        left=""
        for pid in $pids; do kill -0 "$pid" 2>/dev/null && left+=" $pid($(ps -o comm= -p "$pid" 2>/dev/null || true))"; done
        [[ -z $left ]] && break
        sleep 0.05
    done
    [[ -z $left ]] || fail "MODE=$mode: still running 5 s after SIG$signal to make:$left"
    curl -s -o /dev/null --max-time 2 "http://127.0.0.1:$port/Hello.cgi/" &&
        fail "MODE=$mode: something still answers on port $port after SIG$signal"
    # The processes are the test's own: whatever is left goes now.
    for pid in $pids; do kill -KILL "$pid" 2>/dev/null || true; done
    wait "$make_pid" 2>/dev/null || true
    [[ -z $left ]] && echo "serve: MODE=$mode, SIG$signal to make stopped all of$(printf ' %s' $pids)"
    return 0
}

for mode in cgi fastcgi balanced; do
    for signal in TERM INT; do stop_check "$mode" "$signal"; done
done

# A port that another process holds: make reports the failure.
/usr/bin/python3 -c '
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen()
print(s.getsockname()[1], flush=True)
time.sleep(120)
' >"$work/holder.port" &
holder=$!
started+=("$holder")
for _ in $(seq 1 100); do [[ -s $work/holder.port ]] && break; sleep 0.05; done
busy=$(<"$work/holder.port")
for mode in cgi balanced; do
    start_make "$mode" "$busy" "$work/busy-$mode.log"
    status=0
    for _ in $(seq 1 200); do kill -0 "$make_pid" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$make_pid" 2>/dev/null; then
        fail "MODE=$mode on a busy port: make still running after 10 s"
        kill -TERM "$make_pid"
    fi
    wait "$make_pid" || status=$?
    if ((status == 0)); then
        fail "MODE=$mode on a busy port: make exited 0: $(cat "$work/busy-$mode.log")"
    else
        echo "serve: MODE=$mode on a busy port: make exited $status"
    fi
done
grep -q 'nginx did not start' "$work/busy-balanced.log" || fail "MODE=balanced on a busy port: no message: $(cat "$work/busy-balanced.log")"

((failures == 0)) || exit 1
echo "serve: every mode stops on SIGTERM and SIGINT to make, and a failed start fails"

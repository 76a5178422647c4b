#!/usr/bin/env bash
# Requests per second through lighttpd: Hello.cgi against the minimal static
# C program served the same way, in one run.
#   bench-load.sh [BUILD]      (default: build; needs BUILD/Hello.cgi)
# First the project's load client (32 connections, a mix of requests, every
# body checked), then wrk on GET / (no body check; the server side without
# the client's own cost), when wrk is installed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath "${1:-$root/build}")
seconds=${LOAD_SECONDS:-20}
[[ -x $build/Hello.cgi ]] || { echo "bench-load.sh: build $build/Hello.cgi first (make build)" >&2; exit 1; }
cc -O2 -static -o "$build/bench-minimal" "$root/bench/minimal.c"

"$root/tests/load/run-load.sh" "$build/Hello.cgi" --seconds "$seconds"
"$root/tests/load/run-load.sh" "$build/bench-minimal" --minimal --seconds "$seconds"

if command -v wrk >/dev/null; then
    for program in "$build/Hello.cgi" "$build/bench-minimal"; do
        printf '%s, wrk GET /: ' "$(basename "$program")"
        "$root/tests/support/with-lighttpd.sh" "$program" \
            bash -c 'wrk -t4 -c32 -d"$0"s "$HELLO_URL/" | awk "/Requests\/sec/ { print \$2 \" req/s\" } /Non-2xx|Socket errors/ { print }"' "$seconds"
    done
fi

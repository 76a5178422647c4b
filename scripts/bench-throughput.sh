#!/usr/bin/env bash
# Requests per second and latency through lighttpd, side by side in one run:
# Hello.cgi as a CGI program (one process per request), Hello.cgi as a
# FastCGI responder, and a minimal static FastCGI responder that writes a
# fixed answer (bench/fastcgi-minimal.c), for SayHello, GET / and
# GET /wsdl/IHello.
#   bench-throughput.sh [BUILD]     (default: build; needs BUILD/Hello.cgi)
# DURATION (seconds per measurement, default 5), CONNECTIONS (default 16) and
# HELLO_FASTCGI_PROCS (processes per FastCGI setup, default 4) tune it.
# Not a test: it prints a table, the two ratios the service aims at
# (FastCGI >= 5x CGI, >= 0.7x the minimal responder) beside each row.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath "${1:-$root/build}")
cgi=$build/Hello.cgi
minimal=$build/bench-fastcgi-minimal
duration=${DURATION:-5}
connections=${CONNECTIONS:-16}
export HELLO_FASTCGI_PROCS=${HELLO_FASTCGI_PROCS:-4}
[[ -x $cgi ]] || { echo "bench-throughput.sh: build $cgi first (make build)" >&2; exit 1; }
for tool in wrk cc lighttpd; do
    command -v $tool >/dev/null || { echo "bench-throughput.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
# (The linker's note on name lookup in static programs concerns a path the
# responder never takes.)
cc -O2 -static -o "$minimal" "$root/bench/fastcgi-minimal.c" -lfcgi 2>&1 | grep -v "gethostbyname\|OS_CreateLocalIpcFd" >&2 || true

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
envelope=$(<"$root/bench/SayHello.xml")
envelope=${envelope//\\/\\\\}
envelope=${envelope//\"/\\\"}
cat >"$work/sayhello.lua" <<LUA
wrk.method = "POST"
wrk.body = "$envelope"
wrk.headers["Content-Type"] = "text/xml"
wrk.headers["SOAPAction"] = "\"urn:HelloIntf-IHello#SayHello\""
LUA

# measure PATH [LUA]: "req/s p50 p99" of one wrk run against $HELLO_URL.
measure() {
    local path=$1 script=${2:-}
    local args=(-t 2 -c "$connections" -d "${duration}s" --latency)
    [[ -n $script ]] && args+=(-s "$script")
    wrk "${args[@]}" "$HELLO_URL$path" >"$work/wrk.log" 2>&1
    if grep -q "Non-2xx\|Socket errors" "$work/wrk.log"; then
        echo "bench-throughput.sh: errors while measuring $HELLO_URL$path:" >&2
        cat "$work/wrk.log" >&2
    fi
    awk '/Requests\/sec:/ { rps = $2 }
         $1 == "50%" { p50 = $2 } $1 == "99%" { p99 = $2 }
         END { printf "%s %s %s\n", rps, p50, p99 }' "$work/wrk.log"
}
export -f measure
export work connections duration

# One server per setup; all three cases against it.
run_setup() {
    local name=$1 mode=$2 program=$3
    HELLO_SERVE_MODE=$mode "$root/tests/support/with-lighttpd.sh" "$program" bash -c '
        measure /soap/IHello "'"$work"'/sayhello.lua" >"'"$work"'/'"$name"'.sayhello"
        measure / >"'"$work"'/'"$name"'.root"
        measure /wsdl/IHello >"'"$work"'/'"$name"'.wsdl"'
}
run_setup cgi cgi "$cgi"
run_setup fastcgi fastcgi "$cgi"
run_setup minimal fastcgi "$minimal"

printf '%-18s %26s %26s %26s %8s %8s\n' "case" "CGI req/s (p50, p99)" "FastCGI req/s (p50, p99)" \
    "minimal req/s (p50, p99)" "F/CGI" "F/min"
for c in sayhello:SayHello root:"GET /" wsdl:"GET /wsdl/IHello"; do
    key=${c%%:*}
    read -r c_rps c_50 c_99 <"$work/cgi.$key"
    read -r f_rps f_50 f_99 <"$work/fastcgi.$key"
    read -r m_rps m_50 m_99 <"$work/minimal.$key"
    printf '%-18s %26s %26s %26s %8s %8s\n' "${c#*:}" "$c_rps ($c_50, $c_99)" "$f_rps ($f_50, $f_99)" \
        "$m_rps ($m_50, $m_99)" "$(awk -v a="$f_rps" -v b="$c_rps" 'BEGIN { printf "%.1f", a / b }')" \
        "$(awk -v a="$f_rps" -v b="$m_rps" 'BEGIN { printf "%.2f", a / b }')"
done
echo "(lighttpd on 127.0.0.1; wrk -t2 -c$connections, ${duration}s per cell; $HELLO_FASTCGI_PROCS FastCGI processes)"

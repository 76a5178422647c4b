#!/usr/bin/env bash
# Process cost of one request: Hello.cgi against a minimal static C program
# that writes a fixed CGI response, side by side.
#   bench.sh [BUILD]          (default: build; needs BUILD/Hello.cgi)
# Wall time with hyperfine, and again with bench/spawnloop.c, which alternates
# the two programs without the shell hyperfine needs to feed a body (the
# "spawn" column); instructions with valgrind --tool=callgrind; peak resident
# memory (the best of five runs) with bench/peakrss.c.
# Not a test: it prints a table and leaves the judging to the reader.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/cgi-request.sh
source "$root/scripts/cgi-request.sh"
build=$(realpath "${1:-$root/build}")
cgi=$build/Hello.cgi
minimal=$build/bench-minimal
runs=${RUNS:-1000}
[[ -x $cgi ]] || { echo "bench.sh: build $cgi first (make build)" >&2; exit 1; }
for tool in hyperfine valgrind cc; do
    command -v $tool >/dev/null || { echo "bench.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
cc -O2 -static -o "$minimal" "$root/bench/minimal.c"
cc -O2 -o "$build/bench-spawnloop" "$root/bench/spawnloop.c"
# Static, like the programs it measures: a child's peak counts the spawner's
# own pages until its exec, and a static spawner has few.
cc -O2 -static -o "$build/bench-peakrss-static" "$root/bench/peakrss.c"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rows=()

# instructions PROGRAM STDIN ENV...: the instruction count of one run.
instructions() {
    local program=$1 input=$2
    shift 2
    env -i "$@" valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
        "$program" <"$input" >/dev/null 2>"$work/valgrind.log"
    awk '/Collected :/ { print $NF }' "$work/valgrind.log"
}

# peak_kib PROGRAM STDIN ENV...: the lowest peak resident set of five runs, in KiB.
peak_kib() {
    local program=$1 input=$2 best="" kib
    shift 2
    for _ in 1 2 3 4 5; do
        kib=$(env -i "$@" "$build/bench-peakrss-static" "$input" "$program" | awk '{ print $1 }')
        [[ -z $best || $kib -lt $best ]] && best=$kib
    done
    echo "$best"
}

# bench_case NAME METHOD PATH_INFO [BODY_FILE [SOAPACTION]]
bench_case() {
    local name=$1
    shift
    cgi_request "$root" "$@"
    local input=$request_input
    local vars=("${request_vars[@]}")
    # hyperfine itself runs in the CGI environment, so the programs inherit
    # it without an extra exec of env in every run.
    local hyperfine
    hyperfine=$(command -v hyperfine)
    if [[ $input == /dev/null ]]; then
        env -i "${vars[@]}" "$hyperfine" -N --warmup 100 --runs "$runs" --export-csv "$work/t.csv" \
            -n Hello.cgi "$cgi" -n minimal "$minimal" >"$work/hyperfine.log" 2>&1
    else
        # A body needs a redirection, so a shell; hyperfine subtracts its cost.
        env -i "${vars[@]}" "$hyperfine" -S /bin/sh --warmup 100 --runs "$runs" --export-csv "$work/t.csv" \
            -n Hello.cgi "exec $cgi < $input" -n minimal "exec $minimal < $input" >"$work/hyperfine.log" 2>&1
    fi
    local hello_ms minimal_ms
    hello_ms=$(awk -F, '$1 == "Hello.cgi" { printf "%.3f ± %.3f", $2 * 1000, $3 * 1000 }' "$work/t.csv")
    minimal_ms=$(awk -F, '$1 == "minimal" { printf "%.3f ± %.3f", $2 * 1000, $3 * 1000 }' "$work/t.csv")
    local ratio
    ratio=$(awk -F, '$1 == "Hello.cgi" { h = $2 } $1 == "minimal" { m = $2 } END { printf "%.2f", h / m }' "$work/t.csv")
    # The same pair without a shell in between, alternating run by run.
    local spawn_ratio
    spawn_ratio=$(env -i "${vars[@]}" "$build/bench-spawnloop" "$runs" "$input" "$cgi" "$minimal" | awk '{ print $3 }')
    local hello_ir minimal_ir
    hello_ir=$(instructions "$cgi" "$input" "${vars[@]}")
    minimal_ir=$(instructions "$minimal" "$input" "${vars[@]}")
    local hello_kib minimal_kib
    hello_kib=$(peak_kib "$cgi" "$input" "${vars[@]}")
    minimal_kib=$(peak_kib "$minimal" "$input" "${vars[@]}")
    rows+=("$(printf '%-18s %20s %20s %7s %7s %12s %10s %9s %9s' "$name" "$hello_ms" "$minimal_ms" "$ratio" "$spawn_ratio" \
        "$hello_ir" "$minimal_ir" "$hello_kib" "$minimal_kib")")
}

# One line per case.
bench_case "GET /"            GET  /
bench_case "GET /wsdl/IHello" GET  /wsdl/IHello
bench_case "SayHello"         POST /soap/IHello        bench/SayHello.xml '"urn:HelloIntf-IHello#SayHello"'
bench_case "GetPortTypeList"  POST /soap/IWSDLPublish  bench/GetPortTypeList.xml '""'
bench_case "SayHello literal" POST /soap/literal/IHello bench/SayHelloLiteral.xml '"urn:HelloIntf-IHello#SayHello"'
# SOAP 1.2: its action in the content type, no SOAPAction header.
REQUEST_CONTENT_TYPE='application/soap+xml; charset=utf-8; action="urn:HelloIntf-IHello#SayHello"' \
    bench_case "SayHello SOAP 1.2" POST /soap/IHello bench/SayHello12.xml

printf '%-18s %20s %20s %7s %7s %12s %10s %9s %9s\n' "case" "Hello.cgi ms" "minimal ms" "ratio" "spawn" "Hello instr" \
    "min instr" "Hello KiB" "min KiB"
printf '%s\n' "${rows[@]}"

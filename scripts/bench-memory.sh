#!/usr/bin/env bash
# Peak memory and wall time of one request for each costly shape of body at
# the size limit, and for a refused oversized one, against the targets.
#   bench-memory.sh [BUILD]          (default: build; needs BUILD/Hello.cgi)
# Not a test: it prints a table, marking each figure over its target.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath "${1:-$root/build}")
cgi=$build/Hello.cgi
limit=${HELLO_MAX_REQUEST_BODY:-1048576}
[[ -x $cgi ]] || { echo "bench-memory.sh: build $cgi first (make build)" >&2; exit 1; }
cc -O2 -o "$build/bench-peakrss" "$root/bench/peakrss.c"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$root/bench/make-shapes.py" "$work" "$limit"
boundary=$(<"$work/boundary")

# Targets: at most 16 MiB and 50 ms within the limit, 2 MiB when refused.
printf '%-20s %10s %10s %8s %10s  %s\n' "shape" "bytes" "peak KiB" "ms" "status" "verdict"
for shape in elements attributes attributes-one-tag namespaces namespaces-one-tag text depth multipart oversized; do
    body=$work/$shape
    type=text/xml
    [[ $shape == multipart ]] && type="multipart/related; boundary=$boundary; start=\"<root>\""
    vars=(SERVER_PROTOCOL=HTTP/1.1 GATEWAY_INTERFACE=CGI/1.1 REQUEST_METHOD=POST PATH_INFO=/soap/IHello
          SCRIPT_NAME=/Hello.cgi SERVER_NAME=localhost SERVER_PORT=80 HTTP_HOST=localhost
          "CONTENT_TYPE=$type" "CONTENT_LENGTH=$(stat -c %s "$body")" "HTTP_SOAPACTION=urn:HelloIntf-IHello#SayHello")
    # The best of five runs: the figure the program needs, not the machine's noise.
    best_rss="" best_ms=""
    for _ in 1 2 3 4 5; do
        read -r rss ms _ < <(env -i "${vars[@]}" "$build/bench-peakrss" "$body" "$cgi")
        [[ -z $best_rss || $rss -lt $best_rss ]] && best_rss=$rss
        [[ -z $best_ms ]] || awk -v a="$ms" -v b="$best_ms" 'BEGIN { exit !(a < b) }' && best_ms=$ms
    done
    status=$(env -i "${vars[@]}" "$cgi" <"$body" | head -1 | tr -d '\r' | sed 's/^Status: //')
    max_rss=16384 max_ms=50
    [[ $shape == oversized ]] && max_rss=2048
    verdict=ok
    ((best_rss > max_rss)) && verdict="OVER ${max_rss} KiB"
    awk -v a="$best_ms" -v b="$max_ms" 'BEGIN { exit !(a > b) }' && verdict="$verdict; OVER ${max_ms} ms"
    printf '%-20s %10s %10s %8s %10s  %s\n' "$shape" "$(stat -c %s "$body")" "$best_rss" "$best_ms" "${status%% *}" "$verdict"
done

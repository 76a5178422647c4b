#!/usr/bin/env bash
# The cost per item of the typed road, side by side in one run: every Round 2
# operation of the interop suite at 1, 100 and 10,000 items (array items, or
# bytes of a binary value; one value for the others), every value typed with
# xsi:type, posted to Interop.cgi and to the gSOAP reference (bench/gsoap/)
# as one CGI process each: instructions by callgrind, peak resident memory.
# The body limit is raised for Interop.cgi so that the largest bodies (about
# 1.9 MB for 10,000 structs) are read.
#   bench-interop-items.sh [BUILD [BEFORE_BUILD]]
# With BEFORE_BUILD, its Interop.cgi is measured in the same run, in columns
# of its own (a build of an earlier revision: before and after a change).
# "fault" marks a program that did not answer the call. Not a test: it
# prints a table.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath "${1:-$root/build}")
before=${2:+$(realpath "$2")}
cgi=$build/Interop.cgi
[[ -x $cgi ]] || { echo "bench-interop-items.sh: build $cgi first (make build)" >&2; exit 1; }
[[ -z $before || -x $before/Interop.cgi ]] || { echo "bench-interop-items.sh: no $before/Interop.cgi" >&2; exit 1; }
for tool in valgrind soapcpp2 g++ cc; do
    command -v $tool >/dev/null || { echo "bench-interop-items.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

gsoap=$build/bench-gsoap
mkdir -p "$gsoap"
(cd "$gsoap" && soapcpp2 -S -L -x -I/usr/share/gsoap/import "$root/bench/gsoap/interop_service.h" >soapcpp2.log 2>&1) ||
    { cat "$gsoap/soapcpp2.log" >&2; exit 1; }
g++ -O2 -static -w -I"$gsoap" -o "$gsoap/gsoap-interop" "$root/bench/gsoap/interop_service.cpp" "$gsoap/soapC.cpp" \
    "$gsoap/soapServer.cpp" -lgsoap++ 2>&1 | grep -v "getaddrinfo\|gethostbyname\|statically linked\|in function" >&2 || true
service=$gsoap/gsoap-interop
cc -O2 -static -o "$build/bench-peakrss-static" "$root/bench/peakrss.c"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$root/bench/make-interop-requests.py" "$work/requests"

vars=(SERVER_PROTOCOL=HTTP/1.1 GATEWAY_INTERFACE=CGI/1.1 REQUEST_METHOD=POST PATH_INFO=/soap/InteropTestPortType
      SCRIPT_NAME=/Interop.cgi SERVER_NAME=localhost SERVER_PORT=80 HTTP_HOST=localhost REMOTE_ADDR=127.0.0.1
      CONTENT_TYPE=text/xml 'HTTP_SOAPACTION="http://soapinterop.org/"' HELLO_MAX_REQUEST_BODY=67108864)

# PROGRAM BODY: "instructions peak-KiB", or "fault fault" when the answer is
# no response of the operation.
measure() {
    local program=$1 body=$2 length ir kib
    length=$(stat -c %s "$body")
    if ! env -i "${vars[@]}" CONTENT_LENGTH="$length" "$program" <"$body" 2>/dev/null |
            grep -q 'Response xmlns:[A-Za-z0-9]*="http://soapinterop.org/"\|<[A-Za-z0-9]*:echo[A-Za-z0-9]*Response'; then
        echo "fault fault"
        return
    fi
    env -i "${vars[@]}" CONTENT_LENGTH="$length" valgrind --tool=callgrind \
        --callgrind-out-file="$work/callgrind.out" "$program" <"$body" >/dev/null 2>"$work/valgrind.log"
    ir=$(awk '/Collected :/ { print $NF }' "$work/valgrind.log")
    kib=$(env -i "${vars[@]}" CONTENT_LENGTH="$length" "$build/bench-peakrss-static" "$body" "$program" |
          awk '{ print $1 }')
    echo "$ir $kib"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f", a / b; else print "-" }'; }
# Instructions per item beyond the first: (at N - at 1) / (N - 1).
per_item() {
    awk -v n="$1" -v a="$2" -v one="$3" 'BEGIN { if (n > 1 && a + 0 > 0 && one + 0 > 0) printf "%.0f", (a - one) / (n - 1); else print "-" }'
}

header=(payload items "body KiB")
[[ -n $before ]] && header+=("before Ir")
header+=("Interop.cgi Ir" "gSOAP Ir" ratio "Ir/item" "gSOAP Ir/item")
[[ -n $before ]] && header+=("before KiB")
header+=("peak KiB" "gSOAP KiB" "peak/body")
row() { printf '%-24s %6s %9s' "$1" "$2" "$3"; shift 3; printf ' %14s' "$@"; printf '\n'; }
row "${header[@]}"
declare -A one_interop one_gsoap
for operation in echoString echoStringArray echoInteger echoIntegerArray echoFloat echoFloatArray echoStruct \
                 echoStructArray echoVoid echoBase64 echoDate echoHexBinary echoDecimal echoBoolean \
                 echoStructAsSimpleTypes echoSimpleTypesAsStruct echo2DStringArray echoNestedStruct echoNestedArray; do
    for items in 1 100 10000; do
        body=$work/requests/$operation-$items.xml
        [[ -f $body ]] || continue
        read -r ir kib < <(measure "$cgi" "$body")
        read -r gir gkib < <(measure "$service" "$body")
        [[ $items == 1 ]] && { one_interop[$operation]=$ir; one_gsoap[$operation]=$gir; }
        body_kib=$(awk -v b="$(stat -c %s "$body")" 'BEGIN { printf "%.1f", b / 1024 }')
        cells=("$operation" "$items" "$body_kib")
        if [[ -n $before ]]; then read -r bir bkib < <(measure "$before/Interop.cgi" "$body"); cells+=("$bir"); fi
        cells+=("$ir" "$gir" "$(ratio "$ir" "$gir")" "$(per_item "$items" "$ir" "${one_interop[$operation]}")"
                "$(per_item "$items" "$gir" "${one_gsoap[$operation]}")")
        [[ -n $before ]] && cells+=("$bkib")
        cells+=("$kib" "$gkib" "$(awk -v k="$kib" -v b="$body_kib" 'BEGIN { if (k + 0 > 0) printf "%.1f", k / b; else print "-" }')")
        row "${cells[@]}"
    done
done
echo "(one CGI process per request; Ir: instructions by callgrind; peak: resident set; Interop.cgi with HELLO_MAX_REQUEST_BODY=64 MiB)"

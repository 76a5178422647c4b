#!/usr/bin/env bash
# Writes scripts/hot-symbols.txt: the functions and read-only data that CGI
# requests touch, in the order they are first touched, for the linker to lay
# out together (src/CMakeLists.txt). The kernel maps a program's pages in
# runs around each page touched, so a request whose code is spread over the
# whole binary costs its process nearly all of it; gathered, it costs the
# few runs it uses.
#   hot-symbols.sh [BUILD]      (default: build; needs BUILD/Hello.cgi)
# Run it again when the code a request runs changes much (`make bench`
# shows the peak memory grow); names no longer in the program are skipped.
# The requests: a SayHello first, as the one that matters most, then the
# other common ones, then a SayHello in SOAP 1.2.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/cgi-request.sh
source "$root/scripts/cgi-request.sh"
build=$(realpath "${1:-$root/build}")
cgi=$build/Hello.cgi
out=$root/scripts/hot-symbols.txt
[[ -x $cgi ]] || { echo "hot-symbols.sh: build $cgi first (make build)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "hot-symbols.sh: valgrind is missing (scripts/install-deps.sh)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cc -O2 -o "$work/step-trace" "$root/bench/step-trace.c"

# trace METHOD PATH_INFO [BODY_FILE [SOAPACTION]]: every address the next
# request touches, in order, into $work/N.code (each instruction, traced on
# this processor: valgrind's processor takes other paths through the C
# library's start-up) and $work/N.data (each load and store, from
# valgrind's lackey).
n=0
trace() {
    cgi_request "$root" "$@"
    local input=$request_input
    local vars=("${request_vars[@]}")
    n=$((n + 1))
    env -i "${vars[@]}" "$work/step-trace" "$input" "$cgi" >"$work/$n.code" 2>/dev/null
    env -i "${vars[@]}" valgrind --tool=lackey --trace-mem=yes --log-file="$work/$n.data" "$cgi" \
        <"$input" >/dev/null 2>&1
}
trace POST /soap/IHello bench/SayHello.xml '"urn:HelloIntf-IHello#SayHello"'
trace POST /soap/literal/IHello bench/SayHelloLiteral.xml '"urn:HelloIntf-IHello#SayHello"'
trace POST /soap/IWSDLPublish bench/GetPortTypeList.xml '""'
trace GET /
trace GET /wsdl/IHello
REQUEST_CONTENT_TYPE='application/soap+xml; charset=utf-8; action="urn:HelloIntf-IHello#SayHello"' \
    trace POST /soap/IHello bench/SayHello12.xml

nm -S -n --defined-only "$cgi" >"$work/symbols"
/usr/bin/python3 - "$work/symbols" "$work" "$n" >"$out" <<'PY'
import bisect
import re
import sys

# Functions and read-only data with a size: the pieces the linker can move.
starts, ends, names = [], [], []
for line in open(sys.argv[1]):
    fields = line.split()
    if len(fields) == 4 and fields[2] in "TtWwRriV":
        start, size = int(fields[0], 16), int(fields[1], 16)
        if size:
            starts.append(start)
            ends.append(start + size)
            names.append(fields[3])

# The C library picks each string function's variant for the processor it
# runs on: every variant of a string function a request uses is hot (some
# 40 KB in all), so that another processor finds its own among them.
variant = re.compile(r"^(__[a-z]+?)_(sse2|ssse3|sse4_1|sse4_2|avx2|avx512|avx|evex|erms)")


def variants(name):
    match = variant.match(name)
    if not match:
        return []
    family = match.group(1)
    return [n for n in names if n.startswith(family + "_") and (m := variant.match(n)) and m.group(1) == family]


seen = set()


def emit(name):
    if name not in seen:
        seen.add(name)
        print(name)


def addresses(work, number):
    # The instructions, then the data ("I  04011a0,3", " L 0512f40,8", ...;
    # only the loads and stores are taken from the latter).
    for line in open(f"{work}/{number}.code"):
        yield int(line, 16)
    for line in open(f"{work}/{number}.data"):
        if len(line) > 3 and line[0] == " " and line[1] in "LSM":
            try:
                yield int(line[3:].split(",", 1)[0], 16)
            except ValueError:
                pass


work, count = sys.argv[2], int(sys.argv[3])
for number in range(1, count + 1):
    last = None
    touched = []
    for a in addresses(work, number):
        i = bisect.bisect_right(starts, a) - 1
        if i < 0 or a >= ends[i] or i == last:
            continue
        last = i
        touched.append(names[i])
    for name in touched:
        emit(name)
    for name in touched:
        for other in variants(name):
            emit(other)
PY
echo "hot-symbols.sh: $(wc -l <"$out") symbols written to $out"

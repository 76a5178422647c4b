#!/usr/bin/env bash
# Instructions per SayHello inside a running FastCGI responder, side by side
# in one run: one Hello.cgi worker, and the minimal responder on the FastCGI
# library (bench/fastcgi-minimal.c), each under callgrind for two runs of
# FEW and MANY requests on one process; the difference divided by the
# difference in requests is the cost of one request, without the start-up.
#   bench-fastcgi-instructions.sh [BUILD]     (FEW=50, MANY=550 by default)
# EARLIER=PATH adds a column for another Hello.cgi (an earlier build, say).
# The "log on" column is the same Hello.cgi writing its access log to a file
# (HELLO_FASTCGI_ACCESS_LOG) and its faults' lines (HELLO_LOG_FAULTS), with
# a status path set: its difference from the first column is what they cost
# a request.
# Not a test: it prints a table.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath "${1:-$root/build}")
cgi=$build/Hello.cgi
# Named like a CGI program: lighttpd serves a program under its own name.
minimal=$build/bench-fastcgi-minimal.cgi
few=${FEW:-50}
many=${MANY:-550}
for tool in valgrind cc /usr/bin/python3; do
    command -v $tool >/dev/null || { echo "bench-fastcgi-instructions.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
[[ -x $minimal ]] || cc -O2 -static -o "$minimal" "$root/bench/fastcgi-minimal.c" -lfcgi 2>&1 |
    grep -v "gethostbyname\|OS_CreateLocalIpcFd" >&2 || true
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# instructions PROGRAM COUNT [NAME=VALUE...]: total instructions of PROGRAM
# serving COUNT requests on a socket handed over as standard input, as a web
# server does, with the settings given.
instructions() {
    local program=$1 n=$2 sock=$work/bench.sock
    shift 2
    rm -f "$sock" "$work/callgrind.out"
    /usr/bin/python3 - "$sock" "$program" "$work/callgrind.out" "$@" <<'PY' &
import os, socket, sys
sock, program, out = sys.argv[1:4]
settings = dict(setting.split("=", 1) for setting in sys.argv[4:])
s = socket.socket(socket.AF_UNIX)
s.bind(sock)
s.listen(128)
os.dup2(s.fileno(), 0)
# A worker of Hello.cgi's own supervisor, and the library's responder, both
# take the socket on standard input.
env = {"HELLO_FASTCGI_WORKER": "1", "PATH": "/usr/bin:/bin", **settings}
os.execve("/usr/bin/valgrind", ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, program], env)
PY
    local pid=$!
    /usr/bin/python3 "$root/bench/fastcgi-requests.py" "$sock" "$root/bench/SayHello.xml" "$n"
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null || true
    awk '/^summary:/ { print $2 }' "$work/callgrind.out"
}

declare -A total
names=(hello logged minimal)
[[ -n ${EARLIER:-} ]] && names+=(earlier)
for name in "${names[@]}"; do
    settings=()
    case $name in
        hello) program=$cgi ;;
        logged)
            program=$cgi
            settings=("HELLO_FASTCGI_ACCESS_LOG=$work/access.log" HELLO_LOG_FAULTS=1 HELLO_FASTCGI_STATUS_PATH=/status)
            ;;
        minimal) program=$minimal ;;
        earlier) program=$(realpath "$EARLIER") ;;
    esac
    total[$name.few]=$(instructions "$program" "$few" "${settings[@]}" 2>/dev/null)
    total[$name.many]=$(instructions "$program" "$many" "${settings[@]}" 2>/dev/null)
done
per() { awk -v a="${total[$1.many]}" -v b="${total[$1.few]}" -v n=$((many - few)) 'BEGIN { printf "%.0f", (a - b) / n }'; }
h=$(per hello)
l=$(per logged)
m=$(per minimal)
if [[ -n ${EARLIER:-} ]]; then
    printf '%-28s %16s %16s %16s %16s %8s\n' "case" "Hello.cgi instr" "log on instr" "earlier instr" "minimal instr" "ratio"
    printf '%-28s %16s %16s %16s %16s %8s\n' "SayHello in a running worker" "$h" "$l" "$(per earlier)" "$m" \
        "$(awk -v a="$h" -v b="$m" 'BEGIN { printf "%.1f", a / b }')"
else
    printf '%-28s %16s %16s %16s %8s\n' "case" "Hello.cgi instr" "log on instr" "minimal instr" "ratio"
    printf '%-28s %16s %16s %16s %8s\n' "SayHello in a running worker" "$h" "$l" "$m" \
        "$(awk -v a="$h" -v b="$m" 'BEGIN { printf "%.1f", a / b }')"
fi
echo "(callgrind; ($many - $few) requests, one connection each; the target for Hello.cgi is 40,000 with the log off;"
echo " log on: the access log to a file, faults logged, a status path set: $((l - h)) instructions a request)"

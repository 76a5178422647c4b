#!/usr/bin/env bash
# Requests per second and latency through lighttpd and nginx, side by side
# in one run: Hello.cgi as a CGI program (one process per request, lighttpd
# only), Hello.cgi as a FastCGI responder, and a minimal static FastCGI
# responder that writes a fixed answer (bench/fastcgi-minimal.c), for
# SayHello, GET / and GET /wsdl/IHello. Both responders serve with the same
# number of processes.
#   bench-throughput.sh [BUILD]     (default: build; needs BUILD/Hello.cgi)
# DURATION (seconds per measurement, default 5), CONNECTIONS (default 16),
# HELLO_FASTCGI_PROCS (processes per FastCGI setup, default 4) and ROUNDS
# (default 3) tune it. The FastCGI setups are measured ROUNDS times, taking
# turns with the minimal responder's, and each cell shows the run with the
# median rate: one run's rate moves by a fifth with the machine's load.
# Not a test: it prints a table, the two ratios the service aims at
# (FastCGI >= 5x CGI, >= 0.95x the minimal responder) beside each row.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath "${1:-$root/build}")
cgi=$build/Hello.cgi
# Named like a CGI program: lighttpd serves a program under its own name.
minimal=$build/bench-fastcgi-minimal.cgi
duration=${DURATION:-5}
connections=${CONNECTIONS:-16}
rounds=${ROUNDS:-3}
export HELLO_FASTCGI_PROCS=${HELLO_FASTCGI_PROCS:-4}
[[ -x $cgi ]] || { echo "bench-throughput.sh: build $cgi first (make build)" >&2; exit 1; }
nginx=$(command -v nginx || echo /usr/sbin/nginx)
for tool in wrk cc lighttpd "$nginx" /usr/bin/python3; do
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
# A Lua string holds no raw line break: without this the script fails to
# load and wrk measures a plain GET instead.
envelope=${envelope//$'\n'/\\n}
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
        measure /soap/IHello "'"$work"'/sayhello.lua" >>"'"$work"'/'"$name"'.sayhello"
        measure / >>"'"$work"'/'"$name"'.root"
        measure /wsdl/IHello >>"'"$work"'/'"$name"'.wsdl"'
}
run_setup cgi cgi "$cgi"
for _ in $(seq 1 "$rounds"); do
    run_setup fastcgi fastcgi "$cgi"
    run_setup minimal fastcgi "$minimal"
done

# nginx in front of one socket served by HELLO_FASTCGI_PROCS processes:
# Hello.cgi's workers under its own supervisor, and as many copies of the
# minimal responder sharing a socket handed over as standard input.
nginx_setup() {
    local name=$1 program=$2 sock=$work/$1.sock port pid
    rm -f "$sock"
    if [[ $name == nginx-fastcgi ]]; then
        "$program" --fastcgi "$sock" --workers "$HELLO_FASTCGI_PROCS" </dev/null 2>"$work/$name.err" &
    else
        /usr/bin/python3 - "$sock" "$program" "$HELLO_FASTCGI_PROCS" <<'PY' 2>"$work/$name.err" &
import os, signal, socket, sys
sock, program, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
s = socket.socket(socket.AF_UNIX)
s.bind(sock)
s.listen(1024)
children = []
for _ in range(count):
    pid = os.fork()
    if pid == 0:
        os.dup2(s.fileno(), 0)
        os.execv(program, [program])
    children.append(pid)
def stop(*_):
    for c in children:
        os.kill(c, signal.SIGKILL)
    sys.exit(0)
signal.signal(signal.SIGTERM, stop)
for c in children:
    os.waitpid(c, 0)
PY
    fi
    pid=$!
    for _ in $(seq 1 100); do [[ -S $sock ]] && break; sleep 0.05; done
    mkdir -p "$work/$name-nginx/temp"
    for _ in $(seq 1 10); do
        port=$((20000 + RANDOM % 40000))
        cat >"$work/$name-nginx/nginx.conf" <<CONF
daemon off;
worker_processes 2;
pid $work/$name-nginx/nginx.pid;
error_log $work/$name-nginx/error.log warn;
$( ((EUID == 0)) && echo "user root root;")
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/$name-nginx/temp;
  upstream backend { server unix:$sock; }
  server {
    listen 127.0.0.1:$port;
    location ~ ^/Hello\.cgi(/|\$) {
      fastcgi_split_path_info ^(/Hello\.cgi)(/.*)?\$;
      fastcgi_pass backend;
      fastcgi_param GATEWAY_INTERFACE CGI/1.1;
      fastcgi_param SERVER_PROTOCOL \$server_protocol;
      fastcgi_param SERVER_NAME \$server_name;
      fastcgi_param SERVER_PORT \$server_port;
      fastcgi_param REQUEST_METHOD \$request_method;
      fastcgi_param SCRIPT_NAME \$fastcgi_script_name;
      fastcgi_param PATH_INFO \$fastcgi_path_info;
      fastcgi_param QUERY_STRING \$query_string;
      fastcgi_param CONTENT_TYPE \$content_type;
      fastcgi_param CONTENT_LENGTH \$content_length;
      fastcgi_param REMOTE_ADDR \$remote_addr;
    }
  }
}
CONF
        "$nginx" -e "$work/$name-nginx/error.log" -p "$work/$name-nginx" -c "$work/$name-nginx/nginx.conf" </dev/null &
        local nginx_pid=$!
        local up=""
        for _ in $(seq 1 100); do
            curl -s -o /dev/null "http://127.0.0.1:$port/Hello.cgi/" && { up=yes; break; }
            kill -0 "$nginx_pid" 2>/dev/null || break
            sleep 0.05
        done
        if [[ -n $up ]]; then
            HELLO_URL=http://127.0.0.1:$port/Hello.cgi
            measure /soap/IHello "$work/sayhello.lua" >>"$work/$name.sayhello"
            measure / >>"$work/$name.root"
            measure /wsdl/IHello >>"$work/$name.wsdl"
            kill -QUIT "$nginx_pid"
            wait "$nginx_pid" 2>/dev/null || true
            break
        fi
        kill -TERM "$nginx_pid" 2>/dev/null || true
        wait "$nginx_pid" 2>/dev/null || true
    done
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null || true
}
for _ in $(seq 1 "$rounds"); do
    nginx_setup nginx-fastcgi "$cgi"
    nginx_setup nginx-minimal "$minimal"
done

# median FILE: the line of the run with the median rate ("req/s p50 p99").
median() { sort -g "$1" | awk '{ line[NR] = $0 } END { print line[int((NR + 1) / 2)] }'; }

printf '%-18s %26s %26s %26s %8s %8s\n' "case" "CGI req/s (p50, p99)" "FastCGI req/s (p50, p99)" \
    "minimal req/s (p50, p99)" "F/CGI" "F/min"
for c in sayhello:SayHello root:"GET /" wsdl:"GET /wsdl/IHello"; do
    key=${c%%:*}
    read -r c_rps c_50 c_99 < <(median "$work/cgi.$key")
    read -r f_rps f_50 f_99 < <(median "$work/fastcgi.$key")
    read -r m_rps m_50 m_99 < <(median "$work/minimal.$key")
    printf '%-18s %26s %26s %26s %8s %8s\n' "${c#*:}" "$c_rps ($c_50, $c_99)" "$f_rps ($f_50, $f_99)" \
        "$m_rps ($m_50, $m_99)" "$(awk -v a="$f_rps" -v b="$c_rps" 'BEGIN { printf "%.1f", a / b }')" \
        "$(awk -v a="$f_rps" -v b="$m_rps" 'BEGIN { printf "%.2f", a / b }')"
done
echo "(lighttpd on 127.0.0.1; wrk -t2 -c$connections, ${duration}s per cell, FastCGI cells the median of $rounds; $HELLO_FASTCGI_PROCS FastCGI processes)"
echo
printf '%-18s %26s %26s %8s\n' "case (nginx)" "FastCGI req/s (p50, p99)" "minimal req/s (p50, p99)" "F/min"
for c in sayhello:SayHello root:"GET /" wsdl:"GET /wsdl/IHello"; do
    key=${c%%:*}
    read -r f_rps f_50 f_99 < <(median "$work/nginx-fastcgi.$key")
    read -r m_rps m_50 m_99 < <(median "$work/nginx-minimal.$key")
    printf '%-18s %26s %26s %8s\n' "${c#*:}" "$f_rps ($f_50, $f_99)" "$m_rps ($m_50, $m_99)" \
        "$(awk -v a="$f_rps" -v b="$m_rps" 'BEGIN { printf "%.2f", a / b }')"
done
echo "(nginx on 127.0.0.1, one Unix socket; wrk -t2 -c$connections, ${duration}s per cell, the median of $rounds; $HELLO_FASTCGI_PROCS FastCGI processes)"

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

# The supervisor's lines for the workers it replaces, recycles and reloads,
# which this test brings about on purpose.
lifecycle='^Hello\.cgi: (reload \(SIGHUP\): workers [0-9 ]+ started, workers [0-9 ]+ stopping|worker [0-9]+ (stops by itself \(recycled, or out of memory\)|recycled|killed by signal 9): worker [0-9]+ started in its place)$'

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
    # lighttpd reports having started once it has forked the processes, not
    # once each has become the program: on a loaded machine the last may
    # still be lighttpd's child on the way to exec.
    for _ in $(seq 1 100); do
        mapfile -t found < <(supervisors)
        ((${#found[@]} >= 2)) && break
        sleep 0.1
    done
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
tr -d "\r" <"$work/nginx/instances.log" | grep -v "^$" | grep -vE "$lifecycle" |
    grep -v "killed by signal 9\|^Exception EFastCgiError\|Address already in use" &&
    fail "the instances wrote more than the kill's report"

# ------------------------------------------------- nginx, kept connections
# nginx keeping its connections to the service (keepalive, fastcgi_keep_conn):
# a worker that is recycled or replaced serves on every connection it holds
# until nginx closes it, so recycling every 100 requests and SIGHUPs lose
# no request. In a subshell of its own, with its own clean-up.
kept_connections() {
    # Not local: the clean-up runs when the subshell exits.
    instance="" web=""
    local dir=$work/kept nginx port="" status=0
    nginx=$(command -v nginx || echo /usr/sbin/nginx)
    mkdir -p "$dir/temp"
    trap '[[ -n $web ]] && kill -QUIT "$web" 2>/dev/null; [[ -n $instance ]] && kill -TERM "$instance" 2>/dev/null; wait' EXIT
    for _ in $(seq 1 20); do
        port=$((20000 + RANDOM % 40000))
        HELLO_FASTCGI_MAX_REQUESTS=100 "$build/Hello.cgi" --fastcgi "127.0.0.1:$port" --workers 2 \
            </dev/null 2>"$dir/instance.log" &
        instance=$!
        sleep 0.1
        kill -0 "$instance" 2>/dev/null && break
        wait "$instance" 2>/dev/null || true
        instance=""
    done
    [[ -n $instance ]] || { echo "FAIL: kept: the instance did not start" >&2; return 1; }
    local user=""
    if ((EUID == 0)); then
        user="user nobody nogroup;"
        chown -R nobody:nogroup "$dir/temp"
        chmod 755 "$dir"
    fi
    local web_port
    for _ in $(seq 1 20); do
        web_port=$((20000 + RANDOM % 40000))
        ((web_port == port)) && continue
        cat >"$dir/nginx.conf" <<CONF
daemon off;
worker_processes 2;
pid $dir/nginx.pid;
error_log $dir/error.log warn;
$user
events { worker_connections 512; }
http {
  access_log off;
  client_body_temp_path $dir/temp/body;
  fastcgi_temp_path $dir/temp/fastcgi;
  proxy_temp_path $dir/temp/proxy;
  scgi_temp_path $dir/temp/scgi;
  uwsgi_temp_path $dir/temp/uwsgi;
  upstream kept {
    server 127.0.0.1:$port;
    keepalive 8;
    keepalive_timeout 20s;
  }
  server {
    listen 127.0.0.1:$web_port;
    location ~ ^/Hello\.cgi(/|\$) {
      fastcgi_split_path_info ^(/Hello\.cgi)(/.*)?\$;
      fastcgi_pass kept;
      fastcgi_keep_conn on;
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
    }
  }
}
CONF
        "$nginx" -e "$dir/error.log" -p "$dir" -c "$dir/nginx.conf" </dev/null &
        web=$!
        for _ in $(seq 1 40); do
            curl -sf -o /dev/null "http://127.0.0.1:$web_port/Hello.cgi/" && break 2
            kill -0 "$web" 2>/dev/null || break
            sleep 0.05
        done
        kill -QUIT "$web" 2>/dev/null || true
        wait "$web" 2>/dev/null || true
        web=""
    done
    [[ -n $web ]] || { echo "FAIL: kept: nginx did not start" >&2; cat "$dir/error.log" >&2; return 1; }
    local report=$dir/load
    /usr/bin/python3 "$here/fastcgi_load.py" "http://127.0.0.1:$web_port/Hello.cgi" "$envelope" "$seconds" \
        "$clients" "$report" &
    local load=$!
    sleep 0.5
    for _ in 1 2 3 4; do
        kill -HUP "$instance"
        sleep 0.5
    done
    wait "$load" || { echo "FAIL: kept: the load client failed" >&2; status=1; }
    local total wrong
    total=$(count "$report" 1)
    wrong=$(count "$report" '$4 != "ok"')
    echo "nginx, kept connections: $total requests through recycling every 100 and four SIGHUPs; $wrong not answered right"
    ((total > 200)) || { echo "FAIL: kept: only $total requests ran" >&2; status=1; }
    ((wrong == 0)) || { echo "FAIL: kept: $wrong requests lost" >&2; status=1; }
    kill -QUIT "$web"
    wait "$web" 2>/dev/null || true
    web=""
    kill -TERM "$instance"
    wait "$instance" || { echo "FAIL: kept: the service did not exit 0 on SIGTERM" >&2; status=1; }
    instance=""
    if grep -qvE "$lifecycle" "$dir/instance.log"; then
        echo "FAIL: kept: the service wrote on standard error:" >&2
        grep -vE "$lifecycle" "$dir/instance.log" >&2
        status=1
    fi
    return $status
}
(kept_connections) || failures=$((failures + 1))

((failures == 0)) || exit 1
echo "resilience: all checks passed"

#!/usr/bin/env bash
# nginx on 127.0.0.1:PORT in front of INSTANCES FastCGI instances of
# BUILD/Hello.cgi, each listening on a loopback port of its own.
#   serve-balanced.sh [BUILD] [PORT] [INSTANCES]   (defaults: build, 8080, 3)
# Runs in the foreground until Ctrl-C (or SIGTERM), then stops nginx and
# every instance. The working directory (HELLO_BALANCED_DIR, else a new
# temporary one, removed at the end) holds nginx.conf, the logs and a file
# "instances" with one "PORT PID" line per instance; "ready" appears there
# once everything listens. HELLO_MAX_REQUEST_BODY (bytes, default 1048576)
# sets the request-body limit.
set -euo pipefail

build=${1:-build}
port=${2:-${PORT:-8080}}
count=${3:-3}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cgi=$(realpath "$build/Hello.cgi")
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[[ -x $nginx ]] || { echo "serve-balanced.sh: $nginx is not installed (scripts/install-deps.sh serve)" >&2; exit 1; }
[[ -x $cgi ]] || { echo "serve-balanced.sh: build $cgi first" >&2; exit 1; }
[[ $port =~ ^[0-9]+$ && $count =~ ^[1-9][0-9]*$ ]] || { echo "serve-balanced.sh: bad port or count" >&2; exit 1; }
# The request-body limit in bytes, set at nginx and passed to the program.
max_body=${HELLO_MAX_REQUEST_BODY:-1048576}
[[ $max_body =~ ^[1-9][0-9]*$ ]] || { echo "serve-balanced.sh: bad HELLO_MAX_REQUEST_BODY '$max_body'" >&2; exit 1; }

own_work=""
work=${HELLO_BALANCED_DIR:-}
if [[ -z $work ]]; then
    work=$(mktemp -d "${TMPDIR:-/tmp}/hello-balanced-XXXXXX")
    own_work=yes
fi
mkdir -p "$work/temp"
: >"$work/instances"
rm -f "$work/ready"

pids=()
# stop STATUS: stops nginx and the instances, then exits STATUS (0 when
# asked to stop, the failure's status otherwise).
stop() {
    local status=$1
    trap - INT TERM EXIT
    # nginx first, so that no request reaches an instance being stopped.
    if [[ -n ${nginx_pid:-} ]]; then kill -QUIT "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    [[ -n $own_work ]] && rm -rf "$work"
    exit "$status"
}
trap 'stop 0' INT TERM
trap 'stop $?' EXIT

# Each instance binds its port itself and keeps HELLO_WORKERS (default 2)
# workers on it. A port some other process holds makes it fail at once:
# another is tried.
upstreams=""
for ((i = 0; i < count; i++)); do
    for _ in $(seq 1 20); do
        p=$((20000 + RANDOM % 40000))
        ((p == port)) && continue
        HELLO_MAX_REQUEST_BODY=$max_body "$cgi" --fastcgi "127.0.0.1:$p" --workers "${HELLO_WORKERS:-2}" \
            </dev/null >>"$work/instances.log" 2>&1 &
        pid=$!
        sleep 0.1
        if kill -0 "$pid" 2>/dev/null; then
            pids+=("$pid")
            echo "$p $pid" >>"$work/instances"
            upstreams+="    server 127.0.0.1:$p max_fails=1 fail_timeout=2s;"$'\n'
            break
        fi
        wait "$pid" 2>/dev/null || true
    done
done
(( ${#pids[@]} == count )) || { echo "serve-balanced.sh: could not start $count instances" >&2; cat "$work/instances.log" >&2; exit 1; }

user=""
if ((EUID == 0)); then
    # Workers drop to nobody; they write their temporary files here.
    user="user nobody nogroup;"
    chown -R nobody:nogroup "$work/temp"
    chmod 755 "$work"
fi
conf=$(<"$here/nginx-balanced.conf.in")
conf=${conf//@WORK@/$work}
conf=${conf//@PORT@/$port}
conf=${conf//@MAX_BODY@/$max_body}
conf=${conf//@USER@/$user}
conf=${conf//@UPSTREAMS@/${upstreams%$'\n'}}
printf '%s\n' "$conf" >"$work/nginx.conf"

"$nginx" -e "$work/error.log" -p "$work" -c "$work/nginx.conf" </dev/null &
nginx_pid=$!
for _ in $(seq 1 100); do
    [[ -s $work/nginx.pid ]] && break
    kill -0 "$nginx_pid" 2>/dev/null || { echo "serve-balanced.sh: nginx did not start" >&2; cat "$work/error.log" >&2; exit 1; }
    sleep 0.05
done
touch "$work/ready"
echo "Hello SOAP service (nginx, $count FastCGI instances): http://127.0.0.1:$port/Hello.cgi/"
echo "  WSDL of IHello:   http://127.0.0.1:$port/Hello.cgi/wsdl/IHello"
echo "(working directory: $work; Ctrl-C stops nginx and the instances)"
# Only nginx ending by itself gets here: a failure.
status=0
wait "$nginx_pid" || status=$?
echo "serve-balanced.sh: nginx ended by itself (status $status)" >&2
exit $((status == 0 ? 1 : status))

#!/usr/bin/env bash
# The example configurations for balancing with lighttpd and with Apache
# mod_proxy_fcgi, as shipped, in front of two FastCGI instances: the
# documents name the front server and SayHello is answered.
#   examples_test.sh HELLO_CGI SAYHELLO_ENVELOPE
set -euo pipefail

cgi=$(realpath "$1")
envelope=$2
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/hello-examples-XXXXXX")
chmod 755 "$work"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

free_port() {  # a loopback port nothing answers on
    local p
    for _ in $(seq 1 50); do
        # Below the system's ephemeral ports: one that a finished client
        # connection holds in TIME_WAIT cannot be bound.
        p=$((20000 + RANDOM % 12000))
        (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
    done
    return 1
}

# The instances the examples name as 9001 and 9002.
ports=()
for _ in 1 2; do
    p=$(free_port)
    "$cgi" --fastcgi "127.0.0.1:$p" --workers 2 </dev/null 2>>"$work/instances.err" &
    pids+=($!)
    ports+=("$p")
done
sleep 0.2
with_ports() { sed "s/127\.0\.0\.1:9001/127.0.0.1:${ports[0]}/; s/127\.0\.0\.1:9002/127.0.0.1:${ports[1]}/;
                    s/\"port\" => 9001/\"port\" => ${ports[0]}/; s/\"port\" => 9002/\"port\" => ${ports[1]}/" "$1"; }

# check NAME PORT: the front server on PORT answers through the instances.
check() {
    local name=$1 port=$2 url=http://127.0.0.1:$2/Hello.cgi ready="" before=$failures
    for _ in $(seq 1 100); do curl -s -o /dev/null "$url/" && { ready=yes; break; }; sleep 0.05; done
    [[ -n $ready ]] || { fail "$name did not start"; return; }
    for _ in 1 2 3 4; do
        wsdl=$(curl -s "$url/wsdl/IHello")
        grep -q "location=\"$url/soap/IHello\"" <<<"$wsdl" || fail "$name: WSDL does not name the front server: $wsdl"
    done
    soap=$(curl -s -H 'Content-Type: text/xml' -H 'SOAPAction: "urn:HelloIntf-IHello#SayHello"' \
        --data-binary @"$envelope" "$url/soap/IHello")
    grep -q '>Hello World!<' <<<"$soap" || fail "$name: SayHello: $soap"
    page=$(curl -s "$url/")
    grep -q "href=\"$url/wsdl/IHello\"" <<<"$page" || fail "$name: the service page does not link through the front server"
    ((failures > before)) || echo "examples: $name answers through the instances at $url"
}

# lighttpd, examples/lighttpd-balanced.conf.
port=$(free_port)
{
    echo 'server.modules = ( "mod_access" )'
    echo "server.bind = \"127.0.0.1\""
    echo "server.port = $port"
    echo "server.document-root = \"$work\""
    echo "server.pid-file = \"$work/lighttpd.pid\""
    with_ports "$root/examples/lighttpd-balanced.conf"
} >"$work/lighttpd.conf"
lighttpd -D -f "$work/lighttpd.conf" </dev/null >"$work/lighttpd.log" 2>&1 &
front=$!
check "lighttpd (lighttpd-balanced.conf)" "$port"
kill -TERM "$front"
wait "$front" 2>/dev/null || true

# Apache, examples/apache-proxy-fcgi.conf.
if [[ -x /usr/sbin/apache2 ]]; then
    m=/usr/lib/apache2/modules
    port=$(free_port)
    user=""
    ((EUID == 0)) && user=$'User nobody\nGroup nogroup'
    {
        echo "ServerRoot $work"
        echo "DefaultRuntimeDir $work"
        echo "PidFile $work/apache2.pid"
        echo "ErrorLog $work/apache-error.log"
        echo "ServerName localhost"
        echo "Listen 127.0.0.1:$port"
        echo "$user"
        for mod in mpm_event authz_core env proxy proxy_fcgi proxy_balancer slotmem_shm lbmethod_byrequests; do
            echo "LoadModule ${mod}_module $m/mod_$mod.so"
        done
        with_ports "$root/examples/apache-proxy-fcgi.conf"
    } >"$work/apache2.conf"
    /usr/sbin/apache2 -f "$work/apache2.conf" -DFOREGROUND </dev/null >>"$work/apache-error.log" 2>&1 &
    front=$!
    check "Apache (apache-proxy-fcgi.conf)" "$port"
    kill -TERM "$front"
    wait "$front" 2>/dev/null || true
    ((failures == 0)) || cat "$work/apache-error.log" >&2 || true
else
    echo "examples: apache2 not installed, apache-proxy-fcgi.conf not checked"
fi

[[ -s $work/instances.err ]] && fail "the instances wrote on standard error: $(cat "$work/instances.err")"
((failures == 0)) || exit 1
echo "examples: lighttpd and Apache balance over the instances as configured"

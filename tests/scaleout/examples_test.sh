#!/usr/bin/env bash
# The example configurations for balancing with lighttpd, with Apache
# mod_proxy_fcgi and with nginx, as shipped, in front of two FastCGI
# instances: the documents name the front server and SayHello is answered.
# nginx's runs exactly where its comment puts it: in conf.d of a copy of
# Debian's stock /etc/nginx, beside the default site.
#   examples_test.sh HELLO_CGI SAYHELLO_ENVELOPE
set -euo pipefail

cgi=$(realpath "$1")
envelope=$2
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=../support/test-lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/test-lib.sh"
make_work examples
chmod 755 "$work"

# The instances the examples name as 9001 and 9002. A port that looked
# free may be taken by the time the instance binds it (other tests run
# beside this one): another is tried.
ports=()
for _ in 1 2; do
    for _ in $(seq 1 10); do
        p=$(free_port)
        "$cgi" --fastcgi "127.0.0.1:$p" --workers 2 </dev/null 2>"$work/instance.err" &
        pid=$!
        sleep 0.2
        if kill -0 "$pid" 2>/dev/null; then
            started+=("$pid")
            ports+=("$p")
            break
        fi
        wait "$pid" 2>/dev/null || true
    done
done
((${#ports[@]} == 2)) || { echo "examples_test.sh: the instances did not start: $(cat "$work/instance.err")" >&2; exit 1; }

with_ports() { sed "s/127\.0\.0\.1:9001/127.0.0.1:${ports[0]}/; s/127\.0\.0\.1:9002/127.0.0.1:${ports[1]}/;
                    s/\"port\" => 9001/\"port\" => ${ports[0]}/; s/\"port\" => 9002/\"port\" => ${ports[1]}/" "$1"; }

# check NAME PORT: the front server on PORT answers through the instances,
# and only under /Hello.cgi.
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
    # Only /Hello.cgi and what is under it reach the service: a longer name
    # is some other file, which is not there.
    for other in /Hello.cgiX /Hello.cgiX/wsdl/IHello /Hello.cgi2/; do
        code=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port$other" || true)
        [[ $code == 404 ]] || fail "$name: $other got $code, not 404"
    done
    ((failures > before)) || echo "examples: $name answers through the instances at $url"
}

# lighttpd, examples/lighttpd-balanced.conf.
lighttpd_conf() {
    {
        echo 'server.modules = ( "mod_access" )'
        echo "server.bind = \"127.0.0.1\""
        echo "server.port = $1"
        echo "server.document-root = \"$work\""
        echo "server.pid-file = \"$work/lighttpd.pid\""
        with_ports "$root/examples/lighttpd-balanced.conf"
    } >"$work/lighttpd.conf"
}
if start_front lighttpd_conf lighttpd -D -f "$work/lighttpd.conf"; then
    check "lighttpd (lighttpd-balanced.conf)" "$port"
    stop_front
else
    fail "lighttpd (lighttpd-balanced.conf) did not start: $(tail -n 5 "$work/front.log")"
fi

# lighttpd, examples/lighttpd-fastcgi.conf: lighttpd starts the responders
# itself, from the built program, on a socket of the test's.
lighttpd_fastcgi_conf() {
    {
        echo 'server.modules = ( "mod_access" )'
        echo "server.bind = \"127.0.0.1\""
        echo "server.port = $1"
        echo "server.document-root = \"$work\""
        echo "server.pid-file = \"$work/lighttpd.pid\""
        sed "s#\"/run/lighttpd/hello-fastcgi.sock\"#\"$work/hello-fastcgi.sock\"#;
             s#\"/usr/lib/cgi-bin/hello/Hello.cgi\"#\"$cgi\"#" "$root/examples/lighttpd-fastcgi.conf"
    } >"$work/lighttpd.conf"
}
if start_front lighttpd_fastcgi_conf lighttpd -D -f "$work/lighttpd.conf"; then
    check "lighttpd (lighttpd-fastcgi.conf)" "$port"
    stop_front
else
    fail "lighttpd (lighttpd-fastcgi.conf) did not start: $(tail -n 5 "$work/front.log")"
fi

# Apache, examples/apache-proxy-fcgi.conf.
apache_conf() {
    {
        apache_head "$1" mpm_event authz_core env proxy proxy_fcgi proxy_balancer slotmem_shm lbmethod_byrequests
        with_ports "$root/examples/apache-proxy-fcgi.conf"
    } >"$work/apache2.conf"
}
if [[ -x /usr/sbin/apache2 ]]; then
    if start_front apache_conf /usr/sbin/apache2 -f "$work/apache2.conf" -DFOREGROUND; then
        check "Apache (apache-proxy-fcgi.conf)" "$port"
        stop_front
    else
        fail "Apache (apache-proxy-fcgi.conf) did not start"
    fi
    ((failures == 0)) || cat "$work/apache-error.log" >&2 || true
else
    echo "examples: apache2 not installed, apache-proxy-fcgi.conf not checked"
fi

# nginx, examples/nginx-balanced.conf as /etc/nginx/conf.d/hello.conf of
# Debian's stock configuration, default site enabled. Only what a test must
# change is changed: the copy's own paths instead of /etc/nginx, /run and
# /var/log, free ports instead of the fixed ones.
example_port=$(sed -nE 's/^[[:space:]]*listen ([0-9]+);.*/\1/p' "$root/examples/nginx-balanced.conf" | head -n1)
# listen_on FROM TO: the listen directives on port FROM (IPv4 and IPv6) on TO.
listen_on() { sed -E "s/(listen +)([[]::[]]:)?$1([ ;])/\1\2$2\3/"; }
# nginx_conf PORT: the example answers on PORT; the default site gets a port
# of its own, unless the example shares its port 80.
nginx_conf() {
    local etc=$work/etc/nginx conf
    rm -rf "$work/etc"
    mkdir -p "$work/etc" "$work/nginx-log"
    cp -rL /etc/nginx "$etc"
    rm -f "$etc"/conf.d/*.conf
    conf=$(<"$etc/nginx.conf")
    conf=${conf//"/etc/nginx"/"$etc"}
    conf=${conf//"/run/nginx.pid"/"$work/nginx.pid"}
    conf=${conf//"/var/log/nginx"/"$work/nginx-log"}
    if ((EUID != 0)); then
        # Debian's temporary directories are writable by root only.
        conf=${conf//"http {"/"http { client_body_temp_path $work/nginx-body; fastcgi_temp_path $work/nginx-fastcgi;"}
        conf=${conf//"user www-data;"/}
    fi
    printf '%s\n' "$conf" >"$etc/nginx.conf"
    if [[ $example_port == 80 ]]; then
        default_port=$1
        with_ports "$root/examples/nginx-balanced.conf" | listen_on 80 "$1" >"$etc/conf.d/hello.conf"
    else
        default_port=$(free_port)
        with_ports "$root/examples/nginx-balanced.conf" | listen_on "$example_port" "$1" >"$etc/conf.d/hello.conf"
    fi
    listen_on 80 "$default_port" </etc/nginx/sites-enabled/default >"$etc/sites-enabled/default"
}
if [[ -x /usr/sbin/nginx && -r /etc/nginx/nginx.conf && -r /etc/nginx/sites-enabled/default ]]; then
    if start_front nginx_conf /usr/sbin/nginx -e "$work/nginx-log/error.log" -c "$work/etc/nginx/nginx.conf" -g 'daemon off;'; then
        check "nginx (nginx-balanced.conf in conf.d, default site on)" "$port"
        # The request-body limit holds at nginx.
        big=$(curl -s -o /dev/null -w '%{http_code}' -H 'Content-Type: text/xml' --data-binary @<(head -c 1048577 /dev/zero) \
            "http://127.0.0.1:$port/Hello.cgi/soap/IHello" || true)
        [[ $big == 413 ]] || fail "nginx: a body over the limit got $big, not 413"
        # The default site is still there, on its own port.
        [[ $(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$default_port/" || true) =~ ^(200|403|404)$ ]] ||
            fail "nginx: the default site does not answer"
        stop_front
    else
        fail "nginx (nginx-balanced.conf in conf.d) did not start: $(tail -n 5 "$work/front.log")"
    fi
    ((failures == 0)) || cat "$work/nginx-log/error.log" >&2 || true
else
    echo "examples: nginx or Debian's stock configuration not installed, nginx-balanced.conf not checked"
fi

[[ -s $work/instance.err ]] && fail "the instances wrote on standard error: $(cat "$work/instance.err")"
((failures == 0)) || exit 1
echo "examples: lighttpd, Apache and nginx balance over the instances as configured"

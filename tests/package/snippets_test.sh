#!/usr/bin/env bash
# The package's web server snippets for the persistent mode, as shipped in
# the .deb: nginx's location (snippets/hello-soap.conf in a server block) and
# Apache's proxy (conf-available/hello-soap.conf with mod_proxy_fcgi), each
# in front of a responder on the socket they name. Only the socket's path is
# moved into a scratch directory. The documents name the front server,
# SayHello is answered, a body over the limit gets 413.
#   snippets_test.sh DEB SAYHELLO_ENVELOPE
set -euo pipefail

deb=$(realpath "$1")
envelope=$2
# shellcheck source=../support/test-lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/test-lib.sh"
make_work snippets
chmod 755 "$work"

root=$work/root
dpkg -x "$deb" "$root"
socket=$work/run/hello.sock
mkdir -p "$work/run"
moved() { local text; text=$(<"$1"); printf '%s\n' "${text//\/run\/hello-soap\/hello.sock/$socket}"; }

# The responder, as the socket unit would have it: the web server's workers
# (www-data, or nobody here) must be able to connect.
"$root/usr/lib/cgi-bin/hello/Hello.cgi" --fastcgi "$socket" </dev/null 2>"$work/responder.err" &
started+=($!)
for _ in $(seq 1 100); do [[ -S $socket ]] && break; sleep 0.05; done
[[ -S $socket ]] || { echo "snippets_test.sh: the responder did not listen" >&2; cat "$work/responder.err" >&2; exit 1; }
chmod 666 "$socket"

# check NAME URL: the front server at URL answers through the responder.
check() {
    local name=$1 url=$2 before=$failures code
    wsdl=$(curl -s "$url/wsdl/IHello" || true)
    grep -q "location=\"$url/soap/IHello\"" <<<"$wsdl" || fail "$name: WSDL: $wsdl"
    soap=$(curl -s -H 'Content-Type: text/xml' -H 'SOAPAction: "urn:HelloIntf-IHello#SayHello"' \
        --data-binary @"$envelope" "$url/soap/IHello" || true)
    grep -q '>Hello World!<' <<<"$soap" || fail "$name: SayHello: $soap"
    code=$(curl -s -o /dev/null -w '%{http_code}' -H 'Content-Type: text/xml' \
        --data-binary @<(head -c 2097152 /dev/zero) "$url/soap/IHello" || true)
    [[ $code == 413 ]] || fail "$name: a 2 MiB body got $code, not 413"
    ((failures > before)) || echo "snippets: $name answers at $url: WSDL, SayHello, 413 over the limit"
}

# nginx: the snippet inside a server block of a minimal configuration.
nginx_conf() {
    local user=""
    if ((EUID == 0)); then
        user="user nobody nogroup;"
        chown nobody:nogroup "$work/nginx/temp"
    fi
    cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
$user
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $work/nginx/temp/body;
  fastcgi_temp_path $work/nginx/temp/fastcgi;
  server {
    listen 127.0.0.1:$1;
    include $work/nginx/hello-soap.conf;
  }
}
CONF
}
if [[ -x /usr/sbin/nginx ]]; then
    mkdir -p "$work/nginx/temp"
    cp /etc/nginx/fastcgi_params "$work/nginx/"
    moved "$root/etc/nginx/snippets/hello-soap.conf" >"$work/nginx/hello-soap.conf"
    if start_front nginx_conf /usr/sbin/nginx -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf"; then
        check "nginx (snippets/hello-soap.conf)" "http://127.0.0.1:$port/Hello.cgi"
        stop_front
    else
        fail "nginx (snippets/hello-soap.conf) did not start: $(tail -n 5 "$work/front.log")"
    fi
    ((failures == 0)) || cat "$work/nginx/error.log" >&2 || true
else
    fail "nginx is not installed"
fi

# Apache: conf-available/hello-soap.conf with mod_proxy_fcgi.
apache_conf() {
    {
        apache_head "$1" mpm_event authz_core env proxy proxy_fcgi
        echo "Include $work/apache-hello-soap.conf"
    } >"$work/apache2.conf"
}
if [[ -x /usr/sbin/apache2 ]]; then
    moved "$root/etc/apache2/conf-available/hello-soap.conf" >"$work/apache-hello-soap.conf"
    if start_front apache_conf /usr/sbin/apache2 -f "$work/apache2.conf" -DFOREGROUND; then
        check "Apache (conf-available/hello-soap.conf, mod_proxy_fcgi)" "http://127.0.0.1:$port/Hello.cgi"
        stop_front
    else
        fail "Apache (conf-available/hello-soap.conf) did not start: $(tail -n 5 "$work/front.log")"
    fi
    ((failures == 0)) || cat "$work/apache-error.log" >&2 || true
else
    fail "apache2 is not installed"
fi

((failures == 0)) || exit 1
echo "snippets: nginx and Apache reach the persistent mode through the package's snippets"

#!/usr/bin/env bash
# The installed program works: `cmake --install` into a scratch root, and the
# .deb built by CPack unpacked into another (dpkg -x); each installed
# Hello.cgi answers as the built one does, as a CGI program and as a
# FastCGI responder (asked through cgi-fcgi, a real FastCGI client).
#   package_test.sh BUILD_DIR
set -euo pipefail

build=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/hello-package-XXXXXX")
responder=""
cleanup() {
    if [[ -n $responder ]]; then kill -TERM "$responder" 2>/dev/null || true; wait "$responder" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cgi_env=(SERVER_PROTOCOL=HTTP/1.1 GATEWAY_INTERFACE=CGI/1.1 REQUEST_METHOD=GET PATH_INFO=/wsdl/IHello
         SCRIPT_NAME=/cgi-bin/hello/Hello.cgi SERVER_NAME=localhost SERVER_PORT=80 HTTP_HOST=localhost)
env -i "${cgi_env[@]}" "$build/Hello.cgi" >"$work/expected" </dev/null
grep -q 'location="http://localhost/cgi-bin/hello/Hello.cgi/soap/IHello"' "$work/expected" ||
    { echo "package_test.sh: unexpected answer from the built program" >&2; cat "$work/expected" >&2; exit 1; }

# check ROOT WHAT: the program and the examples under ROOT, and its answers.
check() {
    local root=$1 what=$2
    local program=$root/usr/lib/cgi-bin/hello/Hello.cgi
    [[ -x $program ]] || { fail "$what: no executable $program"; return; }
    for f in README.md examples/apache-cgi.conf examples/lighttpd-fastcgi.conf examples/nginx-balanced.conf \
             examples/apache-proxy-fcgi.conf examples/lighttpd-balanced.conf; do
        [[ -s $root/usr/share/doc/hello-soap/$f ]] || fail "$what: /usr/share/doc/hello-soap/$f missing"
    done
    # A program that names a dynamic loader is not the static one.
    [[ $(readelf -l "$program") != *"program interpreter"* ]] || fail "$what: Hello.cgi is not statically linked"
    env -i "${cgi_env[@]}" "$program" >"$work/got" </dev/null || fail "$what: CGI run failed"
    cmp -s "$work/got" "$work/expected" || fail "$what: CGI answer differs from the built program's"

    "$program" --fastcgi "$work/responder.sock" </dev/null 2>"$work/responder.err" &
    responder=$!
    for _ in $(seq 1 100); do [[ -S $work/responder.sock ]] && break; sleep 0.05; done
    env -i "${cgi_env[@]}" cgi-fcgi -bind -connect "$work/responder.sock" >"$work/got" </dev/null ||
        fail "$what: cgi-fcgi failed"
    cmp -s "$work/got" "$work/expected" || fail "$what: FastCGI answer differs from the CGI answer"
    kill -TERM "$responder"
    wait "$responder" || fail "$what: the responder did not exit 0 on SIGTERM"
    responder=""
    rm -f "$work/responder.sock"
}

DESTDIR=$work/destdir cmake --install "$build" --prefix /usr >/dev/null
check "$work/destdir" "cmake --install"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >/dev/null)
deb=$(ls "$work"/cpack/hello-soap_*_amd64.deb)
dpkg-deb -f "$deb" Package | grep -qx hello-soap || fail "package name"
contents=$(dpkg-deb -c "$deb")
grep -q '\./usr/lib/cgi-bin/hello/Hello\.cgi$' <<<"$contents" || fail "the .deb does not hold /usr/lib/cgi-bin/hello/Hello.cgi"
dpkg -x "$deb" "$work/root"
check "$work/root" ".deb"

# Apache with Debian's stock serve-cgi-bin configuration and mod_cgid, as
# after `a2enmod cgid`; only the CGI directory is moved into the scratch
# root, since the package is unpacked there rather than installed.
apache=/usr/sbin/apache2
stock=/etc/apache2/conf-available/serve-cgi-bin.conf
if [[ -x $apache && -r $stock ]]; then
    chmod 755 "$work"
    conf=$(<"$stock")
    printf '%s\n' "${conf//\/usr\/lib\/cgi-bin/$work/root/usr/lib/cgi-bin}" >"$work/serve-cgi-bin.conf"
    modules=/usr/lib/apache2/modules
    user=""
    ((EUID == 0)) && user=$'User nobody\nGroup nogroup'
    apache_pid=""
    for _ in $(seq 1 10); do
        port=$((20000 + RANDOM % 40000))
        cat >"$work/apache2.conf" <<CONF
ServerRoot $work
DefaultRuntimeDir $work
PidFile $work/apache2.pid
ErrorLog $work/apache-error.log
ServerName localhost
Listen 127.0.0.1:$port
$user
LoadModule mpm_event_module $modules/mod_mpm_event.so
LoadModule authz_core_module $modules/mod_authz_core.so
LoadModule alias_module $modules/mod_alias.so
LoadModule cgid_module $modules/mod_cgid.so
ScriptSock $work/cgid.sock
Include $work/serve-cgi-bin.conf
CONF
        "$apache" -f "$work/apache2.conf" -DFOREGROUND </dev/null >>"$work/apache-error.log" 2>&1 &
        apache_pid=$!
        for _ in $(seq 1 100); do
            curl -s -o /dev/null "http://127.0.0.1:$port/" && break
            kill -0 "$apache_pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -0 "$apache_pid" 2>/dev/null && break
        wait "$apache_pid" 2>/dev/null || true
        apache_pid=""
    done
    if [[ -z $apache_pid ]]; then
        fail "Apache did not start"
        cat "$work/apache-error.log" >&2 || true
    else
        url=http://127.0.0.1:$port/cgi-bin/hello/Hello.cgi
        wsdl=$(curl -s "$url/wsdl/IHello")
        grep -q "location=\"$url/soap/IHello\"" <<<"$wsdl" || fail "Apache: WSDL of IHello: $wsdl"
        soap=$(curl -s -H 'Content-Type: text/xml' -H 'SOAPAction: "urn:HelloIntf-IHello#SayHello"' \
            --data-binary @"$(dirname "$0")/../../bench/SayHello.xml" "$url/soap/IHello")
        grep -q '>Hello World!<' <<<"$soap" || fail "Apache: SayHello: $soap"
        kill -TERM "$apache_pid"
        wait "$apache_pid" 2>/dev/null || true
        if ((failures == 0)); then
            echo "package: Apache with the stock serve-cgi-bin configuration and mod_cgid runs it at $url"
        else
            cat "$work/apache-error.log" >&2 || true
        fi
    fi
else
    echo "package: apache2 not installed, the check with its stock serve-cgi-bin configuration is skipped"
fi

((failures == 0)) || exit 1
echo "package: installed program answers as built, in both modes"

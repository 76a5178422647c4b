#!/usr/bin/env bash
# Serves BUILD/Hello.cgi through lighttpd in the foreground until Ctrl-C.
#   serve.sh [BUILD] [PORT]    (defaults: build, $PORT or 8080)
# MODE=cgi (the default) runs one process per request; MODE=fastcgi has
# lighttpd run long-lived FastCGI instances; MODE=balanced puts nginx in
# front of several instances, each listening on a port of its own (scripts/serve-balanced.sh).
set -euo pipefail

build=${1:-build}
port=${2:-${PORT:-8080}}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mode=${MODE:-cgi}
case $mode in
    cgi | fastcgi) export HELLO_SERVE_MODE=$mode ;;
    balanced) exec "$here/serve-balanced.sh" "$build" "$port" ;;
    *) echo "serve.sh: unknown MODE '$mode' (cgi, fastcgi or balanced)" >&2; exit 2 ;;
esac
lighttpd=$(command -v lighttpd || echo /usr/sbin/lighttpd)
[[ -x $lighttpd ]] || { echo "serve.sh: lighttpd is not installed" >&2; exit 1; }

"$here/lighttpd-conf.sh" "$build/Hello.cgi" "$port" "$build"
echo "Hello SOAP service ($mode): http://127.0.0.1:$port/Hello.cgi/"
echo "  WSDL of IHello:   http://127.0.0.1:$port/Hello.cgi/wsdl/IHello"
echo "(configuration: $build/lighttpd.conf; Ctrl-C stops the server)"
exec "$lighttpd" -D -f "$build/lighttpd.conf"

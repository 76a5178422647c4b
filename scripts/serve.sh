#!/usr/bin/env bash
# Serves BUILD/Hello.cgi through lighttpd in the foreground until Ctrl-C.
#   serve.sh [BUILD] [PORT]    (defaults: build, $PORT or 8080)
set -euo pipefail

build=${1:-build}
port=${2:-${PORT:-8080}}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
lighttpd=$(command -v lighttpd || echo /usr/sbin/lighttpd)
[[ -x $lighttpd ]] || { echo "serve.sh: lighttpd is not installed" >&2; exit 1; }

"$here/lighttpd-conf.sh" "$build/Hello.cgi" "$port" "$build"
echo "Hello SOAP service: http://127.0.0.1:$port/Hello.cgi/"
echo "  WSDL of IHello:   http://127.0.0.1:$port/Hello.cgi/wsdl/IHello"
echo "(configuration: $build/lighttpd.conf; Ctrl-C stops the server)"
exec "$lighttpd" -D -f "$build/lighttpd.conf"

#!/usr/bin/env bash
# Writes a lighttpd configuration serving one Hello.cgi (or another program
# of the project, Interop.cgi, under its own name).
#   lighttpd-conf.sh HELLO_CGI PORT OUTDIR [ERRORLOG]
# HELLO_MAX_REQUEST_BODY (bytes, default 1048576) sets the body limit.
# Creates OUTDIR/www (the document root, holding a link to HELLO_CGI) and
# OUTDIR/lighttpd.conf. Without ERRORLOG the server logs to standard error.
# HELLO_SERVE_MODE=fastcgi runs the program as a FastCGI responder instead
# (HELLO_FASTCGI_PROCS processes, default 4; HELLO_FASTCGI_MAX_REQUESTS
# requests each before lighttpd starts a fresh one, default 0: no limit).
set -euo pipefail

cgi=$(realpath "$1")
port=$2
out=$(realpath -m "$3")
errorlog=${4:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

[[ -x $cgi ]] || { echo "lighttpd-conf.sh: $cgi is not an executable program" >&2; exit 1; }
[[ $port =~ ^[0-9]+$ ]] || { echo "lighttpd-conf.sh: bad port '$port'" >&2; exit 1; }
max_body=${HELLO_MAX_REQUEST_BODY:-1048576}
[[ $max_body =~ ^[1-9][0-9]*$ ]] || { echo "lighttpd-conf.sh: bad HELLO_MAX_REQUEST_BODY '$max_body'" >&2; exit 1; }

name=$(basename "$cgi")
[[ $name =~ ^[A-Za-z0-9_-]+\.cgi$ ]] || { echo "lighttpd-conf.sh: unexpected program name '$name'" >&2; exit 1; }

mkdir -p "$out/www"
ln -sfn "$cgi" "$out/www/$name"

logline=""
[[ -n $errorlog ]] && logline="server.errorlog      = \"$errorlog\""

mode=${HELLO_SERVE_MODE:-cgi}
procs=${HELLO_FASTCGI_PROCS:-4}
maxrequests=${HELLO_FASTCGI_MAX_REQUESTS:-0}
[[ $procs =~ ^[1-9][0-9]*$ ]] || { echo "lighttpd-conf.sh: bad HELLO_FASTCGI_PROCS '$procs'" >&2; exit 1; }
[[ $maxrequests =~ ^[0-9]+$ ]] || { echo "lighttpd-conf.sh: bad HELLO_FASTCGI_MAX_REQUESTS '$maxrequests'" >&2; exit 1; }
case $mode in
    cgi) template=$here/lighttpd.conf.in ;;
    fastcgi) template=$here/lighttpd-fastcgi.conf.in ;;
    *) echo "lighttpd-conf.sh: unknown HELLO_SERVE_MODE '$mode' (cgi or fastcgi)" >&2; exit 1 ;;
esac

# Values go in as literal text (no sed expressions built from paths).
conf=$(<"$template")
conf=${conf//@PROGRAM@/$cgi}
conf=${conf//@NAME_PATTERN@/${name//./\\.}}
conf=${conf//@NAME@/$name}
conf=${conf//@SOCKET@/$out/hello-fastcgi.sock}
conf=${conf//@PROCS@/$procs}
conf=${conf//@MAXREQUESTS@/$maxrequests}
conf=${conf//@PORT@/$port}
conf=${conf//@MAX_BODY_KIB@/$(((max_body + 1023) / 1024))}
conf=${conf//@MAX_BODY@/$max_body}
conf=${conf//@DOCROOT@/$out/www}
conf=${conf//@PIDFILE@/$out/lighttpd.pid}
conf=${conf//@ERRORLOG@/$logline}
printf '%s\n' "$conf" >"$out/lighttpd.conf"

#!/usr/bin/env bash
# Runs the load test against a private copy of a program served by lighttpd,
# so that only that copy's processes are counted at the end.
#   run-load.sh PROGRAM [load_test.py options...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$1
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/hello-load-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/Hello.cgi"
"$here/../support/with-lighttpd.sh" "$work/Hello.cgi" /usr/bin/python3 "$here/load_test.py" "$work/Hello.cgi" "$@"

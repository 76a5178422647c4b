#!/usr/bin/env bash
# The programs' command line, run as an administrator would: --version names
# the build's commit and the libraries linked in, as the build found them;
# --help names every option and every HELLO_* setting the code reads, with
# its default; anything else is refused with the usage and exit status 2;
# and a CGI run (GATEWAY_INTERFACE set) is served whatever its arguments.
#   command_line_test.sh BUILD_DIR SOURCE_DIR VERSION EXPAT_HEADER EXPAT_LIBRARY
set -euo pipefail

build=$1 source_dir=$2 version=$3 expat_header=$4 expat_library=$5
# shellcheck source=../support/test-lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/test-lib.sh"
make_work command-line
hello=$build/Hello.cgi

# run ARGS...: the program with an empty environment; sets out, err, status.
run() {
    status=0
    env -i "$hello" "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
    out=$(<"$work/out") err=$(<"$work/err")
}

# --version: the version, the commit and expat's version and package.
run --version
((status == 0)) || fail "--version: exit status $status"
[[ -z $err ]] || fail "--version wrote to standard error: $err"
head=$(git -C "$source_dir" rev-parse --short=12 HEAD 2>/dev/null || echo unknown)
first=$(sed -n 1p <<<"$out")
[[ $first =~ ^Hello\.cgi\ ${version//./\\.}\ \(commit\ ${head}(-modified)?\)$ ]] ||
    fail "--version: first line '$first', expected Hello.cgi $version and commit $head"
expat=$(sed -nE 's/^#define XML_(MAJOR|MINOR|MICRO)_VERSION ([0-9]+).*/\2/p' "$expat_header" | paste -sd.)
expected="expat $expat"
if owner=$(dpkg-query -S "$(realpath "$expat_library")" 2>/dev/null); then
    expected+=", paquet Debian $(dpkg-query -W -f='${source:Package} ${source:Version}' "${owner%%:*}")"
fi
grep -qxF -- "$expected" <<<"$out" || fail "--version does not say '$expected': $out"
grep -qE '^GNU libc [0-9.]+' <<<"$out" || fail "--version does not name the C library: $out"
first=$(env -i "$build/Interop.cgi" --version </dev/null | sed -n 1p)
[[ $first == "Interop.cgi $version (commit "* ]] || fail "Interop.cgi --version: '$first'"

# --help: the usage first, then every option and every setting the code
# reads (the markers the supervisor hands its workers excepted), with its default.
usage="usage : Hello.cgi [--fastcgi ADRESSE] [--workers N] [--socket-mode MODE] [--socket-group GROUPE]
        Hello.cgi --version | --help"
run --help
((status == 0)) || fail "--help: exit status $status"
[[ -z $err ]] || fail "--help wrote to standard error: $err"
[[ $(sed -n 1,2p <<<"$out") == "$usage" ]] || fail "--help does not begin with the usage: $out"
for option in --fastcgi --workers --socket-mode --socket-group --version --help; do
    grep -qE -- "^  $option( |$)" <<<"$out" || fail "--help does not describe $option"
done
for name in $(grep -rhoE '"HELLO_[A-Z_]+"' "$source_dir/src" | tr -d '"' | sort -u); do
    # The markers the supervisor sets for its workers are no settings.
    [[ $name == HELLO_FASTCGI_WORKER || $name == HELLO_FASTCGI_SUPERVISOR || $name == HELLO_FASTCGI_STATUS_TABLE ]] &&
        continue
    # A number, or for a path or file nothing (an empty setting is an unset one).
    grep -qE "^  $name=[0-9]*$" <<<"$out" || fail "--help does not name the setting $name with its default"
done
for setting in HELLO_MAX_REQUEST_BODY=1048576 HELLO_FASTCGI_MAX_PARAMS=65536 HELLO_FASTCGI_TIMEOUT=30 \
               HELLO_FASTCGI_MAX_REQUESTS=0 HELLO_FASTCGI_FIRST_REQUEST_TIMEOUT=5 HELLO_FASTCGI_MAX_MEMORY=67108864 \
               HELLO_FASTCGI_STOP_TIMEOUT=60; do
    grep -qx "  $setting" <<<"$out" || fail "--help does not give the default $setting"
done

# Refused: the line that says why, the usage, a pointer to --help; nothing
# on standard output; exit status 2.
while IFS='|' read -r arguments problem; do
    read -ra words <<<"$arguments"
    run "${words[@]}"
    expected="Hello.cgi : $problem
$usage
Hello.cgi --help en dit plus."
    ((status == 2)) || fail "$arguments: exit status $status, expected 2"
    [[ -z $out ]] || fail "$arguments wrote to standard output: $out"
    [[ $err == "$expected" ]] || fail "$arguments: standard error
$err
expected
$expected"
done <<'EOF'
--bogus|option inconnue « --bogus »
-v|option inconnue « -v »
intf=IHello|argument inattendu « intf=IHello »
--fastcgi|l'option « --fastcgi » attend une valeur
--fastcgi /tmp/x.sock --workers|l'option « --workers » attend une valeur
--fastcgi /tmp/x.sock --nope 2|option inconnue « --nope »
--bogus --version|option inconnue « --bogus »
EOF

# A CGI run is recognised by its environment, whatever its arguments: the
# service page, as without them.
cgi_env=(GATEWAY_INTERFACE=CGI/1.1 SERVER_PROTOCOL=HTTP/1.1 REQUEST_METHOD=GET PATH_INFO=/ SCRIPT_NAME=/Hello.cgi
         SERVER_NAME=localhost SERVER_PORT=80 HTTP_HOST=localhost)
env -i "${cgi_env[@]}" "$hello" >"$work/page" </dev/null
grep -q '^Status: 200' "$work/page" || fail "the CGI run without arguments did not answer 200"
for arguments in --version --help --bogus "--fastcgi $work/x.sock"; do
    read -ra words <<<"$arguments"
    status=0
    env -i "${cgi_env[@]}" "$hello" "${words[@]}" >"$work/got" 2>"$work/err" </dev/null || status=$?
    ((status == 0)) || fail "CGI run with $arguments: exit status $status"
    cmp -s "$work/got" "$work/page" || fail "CGI run with $arguments: not the service page"
    [[ ! -s $work/err ]] || fail "CGI run with $arguments wrote to standard error: $(<"$work/err")"
done
[[ ! -e $work/x.sock ]] || fail "a CGI run bound the socket of its arguments"

((failures == 0)) && echo "command line: --version, --help, refusals and CGI runs as expected"
exit $((failures > 0))

#!/usr/bin/env bash
# The README's first call, run as written against a real lighttpd (run
# under with-lighttpd.sh, which sets HELLO_URL): its curl command gets the
# answer the README shows, and its zeep lines print Hello World!. Only the
# address changes, from the README's to the test server's.
#   readme_test.sh README
set -euo pipefail

readme=$1
: "${HELLO_URL:?run under with-lighttpd.sh}"
# shellcheck source=../../support/test-lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../support/test-lib.sh"
make_work readme
served=http://127.0.0.1:8080/Hello.cgi

# block LANGUAGE [AFTER]: the first fenced block of LANGUAGE (after the
# first line matching AFTER, if given).
block() {
    awk -v lang="$1" -v after="${2:-}" '
        after != "" && !seen && index($0, after) { seen = 1 }
        inside && /^```$/ { exit }
        inside { print; next }
        $0 == "```" lang && (after == "" || seen) { inside = 1 }' "$readme"
}

command=$(block sh)
[[ $command == curl\ * && $command == *"$served"* ]] ||
    { fail "the README's first sh block is not a curl command to $served: $command"; exit 1; }
block xml "$served" >"$work/shown"
[[ -s $work/shown ]] || { fail "the README shows no answer after its curl command"; exit 1; }
bash -c "${command//"$served"/"$HELLO_URL"}" >"$work/answer" || fail "the README's curl command failed"
# The answer's lines end as the program writes them; the README's with LF.
tr -d '\r' <"$work/answer" >"$work/answer.lf"
printf '\n' >>"$work/answer.lf"
cmp -s "$work/answer.lf" "$work/shown" || fail "the README's curl command got
$(cat "$work/answer")
where the README shows
$(cat "$work/shown")"

code=$(block python)
[[ $code == *"$served"* ]] || { fail "the README's zeep lines do not call $served: $code"; exit 1; }
said=$(timeout 60 /usr/bin/python3 -c "${code//"$served"/"$HELLO_URL"}" 2>&1) || fail "the README's zeep lines failed: $said"
[[ $said == "Hello World!" ]] || fail "the README's zeep lines printed '$said'"

((failures == 0)) && echo "README: its curl command gets the answer it shows, its zeep lines print Hello World!"
exit $((failures > 0))

#!/usr/bin/env bash
# The build's refusal of an expat with known security faults, over a table
# of versions: Debian's by its package revision (its fixes do not change
# expat's own version), any other by expat's own.
#   expat_check_test.sh SOURCE_DIR
set -euo pipefail

source_dir=$1
# shellcheck source=../support/test-lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/test-lib.sh"
make_work expat-check
cat >"$work/check.cmake" <<CMAKE
include($source_dir/cmake/ExpatVersion.cmake)
hello_check_expat("\${UPSTREAM}" "\${PACKAGE}")
CMAKE

while IFS='|' read -r upstream package verdict; do
    if cmake -DUPSTREAM="$upstream" -DPACKAGE="$package" -P "$work/check.cmake" >"$work/out" 2>&1; then
        got=accepted
    else
        got=refused
        tr -s "[:space:]" " " <"$work/out" | grep -q "known security faults" || fail "$upstream '$package': refused without saying why: $(<"$work/out")"
    fi
    [[ $got == "$verdict" ]] || fail "expat $upstream '$package': $got, expected $verdict"
done <<'TABLE'
2.5.0|expat 2.5.0-1+deb12u1|refused
2.5.0|expat 2.5.0-1+deb12u5|refused
2.5.0|expat 2.5.0-1+deb12u6|accepted
2.5.0|expat 2.5.0-1+deb12u7|accepted
2.5.0||refused
2.6.4||refused
2.7.1|expat 2.7.1-2|refused
2.7.2||accepted
2.7.3|expat 2.7.3-1|accepted
TABLE

((failures == 0)) && echo "expat check: each version of the table accepted or refused as expected"
exit $((failures > 0))

#!/usr/bin/env bash
# The source checks of `make test`: each prints what it finds and fails on
# anything.
#   check-style.sh format   SOURCE_DIR            the C++ files against .clang-format
#   check-style.sh tidy     SOURCE_DIR BUILD_DIR  clang-tidy's checks (.clang-tidy) on src/
#   check-style.sh shell    SOURCE_DIR            shellcheck on every shell script
set -euo pipefail
what=$1 root=$2
cd "$root"
case $what in
    format)
        command -v clang-format >/dev/null || { echo "check-style.sh: clang-format is missing (scripts/install-deps.sh)" >&2; exit 1; }
        git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
        ;;
    tidy)
        build=$3
        command -v clang-tidy >/dev/null || { echo "check-style.sh: clang-tidy is missing (scripts/install-deps.sh)" >&2; exit 1; }
        [[ -f $build/compile_commands.json ]] || { echo "check-style.sh: no $build/compile_commands.json" >&2; exit 1; }
        # Each source once, in parallel; the summary lines of clang-tidy
        # ("N warnings generated") are noise here.
        git ls-files -z 'src/*.cpp' |
            xargs -0 -P "$(nproc)" -n 8 clang-tidy -p "$build" --quiet 2> >(grep -v ' warnings\? \(and [0-9]* errors\? \)\?generated\.$' >&2)
        ;;
    shell)
        command -v shellcheck >/dev/null || { echo "check-style.sh: shellcheck is missing (scripts/install-deps.sh)" >&2; exit 1; }
        git ls-files -z 'scripts/*.sh' | xargs -0 shellcheck -S warning
        ;;
    *) echo "usage: check-style.sh format|tidy|shell SOURCE_DIR [BUILD_DIR]" >&2; exit 2 ;;
esac

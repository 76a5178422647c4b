#!/usr/bin/env bash
# Runs one harness for FUZZ_SECONDS (default 30) from the seed corpus.
#   run-fuzzer.sh FUZZER SEED_CORPUS WORKDIR
# New inputs go to WORKDIR/corpus, never into the tree; a crash leaves its
# input in WORKDIR/ (crash-*, leak-*, timeout-*), which belongs in the seed
# corpus once fixed, so that it stays a regression input.
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3
seconds=${FUZZ_SECONDS:-30}
mkdir -p "$work/corpus"
# A harness whose input has words of its own finds them in dict/, named
# after its seed corpus.
dict=$(dirname "${BASH_SOURCE[0]}")/dict/$(basename "$seeds").dict
options=()
[[ -f $dict ]] && options+=(-dict="$dict")
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$work/" "${options[@]}" "$work/corpus" "$seeds"

#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang in build/fuzz and runs each for a while.
#   scripts/fuzz.sh            every target for 10 minutes (FUZZ_SECONDS to change)
#   scripts/fuzz.sh --short    as CI runs them (the tests labelled fuzz of the preset release):
#                              20 seconds a target, 90 for the whole run
#   scripts/fuzz.sh TARGET...  only these (line_file pasport parse_number run)
#   scripts/fuzz.sh --save [TARGET...]
#                              merges what the runs found into fuzz/corpus/TARGET, keeping the
#                              smallest set of inputs that covers as much; commit the result
# Each target starts from fuzz/corpus/TARGET (seeds and what earlier runs found, so every run
# replays them first) and keeps what it finds in build/fuzz/corpus-TARGET; a failure leaves its
# input as build/fuzz/crash-* and ends the script.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-600}
short=false
save=false
targets=()
for arg in "$@"; do
  case "$arg" in
    --short) short=true ;;
    --save) save=true ;;
    *) targets+=("$arg") ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(line_file pasport parse_number run)

# clang 14 stops with an internal error on the code-page literals (files/texts.h); 16 builds them.
CC=clang-16 CXX=clang++-16 cmake -S fuzz -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/fuzz -j "${ERN_JOBS:-$(nproc)}" >/dev/null

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The targets work in a scratch folder of their own: every path they are given is absolute.
out=$(pwd)/build/fuzz
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus-$t"
  if $save; then
    echo "== merge build/fuzz/corpus-$t into fuzz/corpus/$t"
    "$out/fuzz_$t" -merge=1 -max_len=8192 "$(pwd)/fuzz/corpus/$t" "$out/corpus-$t" \
      2>"$out/merge-$t.log"
    ls "fuzz/corpus/$t" | wc -l
    continue
  fi
  run_seconds=$seconds
  if $short; then
    # The whole run has the most to find: a failure at one call among thousands.
    run_seconds=20
    [ "$t" = run ] && run_seconds=90
  fi
  echo "== fuzz $t (${run_seconds} s)"
  "$out/fuzz_$t" -max_total_time="$run_seconds" -max_len=8192 -print_final_stats=1 \
    -artifact_prefix="$out/" "$out/corpus-$t" "$(pwd)/fuzz/corpus/$t" 2>"$out/fuzz-$t.log" || {
    tail -n 40 "build/fuzz/fuzz-$t.log"
    echo "fuzz $t failed: see build/fuzz/fuzz-$t.log and build/fuzz/crash-*" >&2
    exit 1
  }
  grep -E '^stat::number_of_executed_units' "build/fuzz/fuzz-$t.log" || true
done

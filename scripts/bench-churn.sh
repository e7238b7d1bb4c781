#!/usr/bin/env bash
# The many-keys case beside the 128-byte I/O floor: a month's combined reports of 101 exchanges
# sorted by both (thousands of keys a report, a slot replaced at nearly every line), and a folder
# of at most 21 keys in every mode. Not part of CI; about two minutes with the defaults.
#
#   scripts/bench-churn.sh [--size MB] [--reps N] [--work DIR] [--keep]
#
#   --size MB   reports of the many-keys folder, in MiB (default 10; the folder of at most 21 keys
#               is five times as large)
#   --reps N    rounds; the median counts (default 5)
#   --work DIR  scratch folder (default: a new one under ${TMPDIR:-/tmp}, removed at the end)
#   --keep      leave the scratch folder
#
# Every run works on a fresh copy of its folder (copied and synced outside the measurement); the
# runs go in rounds, ern-batch then the floor, so that a change of the machine's load touches both.
# The floor (benchmarks/tools/io_floor) reads every report in 128-byte blocks and writes the same
# number of output bytes in 128-byte blocks. Also printed: ern-batch with fsync and syncfs turned
# off (LD_PRELOAD of libno_fsync.so), so the share of durability shows, the system calls of one
# run (strace -c), and peak memory (/usr/bin/time %M).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/bench-common.sh"

size=10
reps=5
work=""
keep=0
while [ $# -gt 0 ]; do
  case $1 in
    --size) size=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    *) echo "bench-churn.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
bench_need bench-churn.sh strace /usr/bin/time python3
bench_build_perf ern-batch io_floor no_fsync
ern=$build/batch/ern-batch
floor=$build/benchmarks/io_floor
no_fsync=$build/benchmarks/libno_fsync.so

if [ -z "$work" ]; then
  work=$(mktemp -d)
  [ $keep -eq 1 ] || trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"

gen() {  # NAME ARGS...: the generated folder $work/NAME.src and its summary $work/NAME.info
  local name=$1; shift
  rm -rf "$work/$name.src"
  python3 "$repo/scripts/gen-workfolder.py" "$work/$name.src" "$@" >"$work/$name.info"
}
info() { sed -n "s/^$2=//p" "$work/$1.info"; }

# One timed command over a fresh copy of a folder: prints "wall user sys maxrss_kb".
timed() {  # NAME COMMAND...
  local name=$1; shift
  rm -rf "$work/run"
  cp -r "$work/$name.src" "$work/run"
  sync
  (cd "$work/run" && /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "$@" >"$work/log.txt")
  cat "$work/time.txt"
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# Rounds of ern-batch (and without syncs) against the floor over one folder, in one mode.
compare() {  # NAME MODE
  local name=$1 mode=$2 out
  out=$(info "$name" record_bytes)
  out=$((out + 2 * $(info "$name" record_lines)))
  : >"$work/ern.t"; : >"$work/nosync.t"; : >"$work/floor.t"; : >"$work/floorsync.t"
  for ((r = 0; r < reps; r++)); do
    timed "$name" "$ern" --mode "$mode" . >>"$work/ern.t"
    timed "$name" env LD_PRELOAD="$no_fsync" "$ern" --mode "$mode" . >>"$work/nosync.t"
    timed "$name" sh -c "exec '$floor' 128 ОТЧЕТЫ/Новые/floor.out $out ОТЧЕТЫ/*.rpt" \
      >>"$work/floor.t"
    timed "$name" sh -c "exec '$floor' --fsync 128 ОТЧЕТЫ/Новые/floor.out $out ОТЧЕТЫ/*.rpt" \
      >>"$work/floorsync.t"
  done
  local e n f g m
  e=$(cut -d' ' -f1 "$work/ern.t" | median)
  n=$(cut -d' ' -f1 "$work/nosync.t" | median)
  f=$(cut -d' ' -f1 "$work/floor.t" | median)
  g=$(cut -d' ' -f1 "$work/floorsync.t" | median)
  m=$(cut -d' ' -f4 "$work/ern.t" | median)
  awk -v e="$e" -v n="$n" -v f="$f" -v g="$g" -v m="$m" -v what="$name $mode" 'BEGIN {
    printf "  %-14s ern-batch %6.2f s, without syncs %6.2f s; floor %5.2f s, synced each report %5.2f s\n", what, e, n, f, g
    printf "  %-14s ratio %5.2f, without syncs %5.2f, against the synced floor %5.2f; syncs %4.1f%% of the run; peak %5.1f MB\n",
      "", (f > 0 ? e / f : 0), (f > 0 ? n / f : 0), (g > 0 ? e / g : 0), (e > 0 ? 100 * (e - n) / e : 0), m / 1024 }'
}

echo "== many keys: $size MiB, 101 exchanges, 40 dates in every report, 10 reports, by both"
gen churn --size "$size" --reports 10 --exchanges 101 --unknown 1 --dates 40 --report-dates 40
sed 's/^/  /' "$work/churn.info"
compare churn both
rm -rf "$work/run" && cp -r "$work/churn.src" "$work/run"
(cd "$work/run" && "$ern" --mode both . >"$work/log.txt")
echo "  replacements: $(grep -c '^Заменен ' "$work/log.txt"), output files: $(find "$work/run/ОТЧЕТЫ/Новые" -type f | wc -l)"
rm -rf "$work/run" && cp -r "$work/churn.src" "$work/run"
(cd "$work/run" && strace -f -c -o "$work/strace.txt" "$ern" --mode both . >/dev/null)
echo "  system calls of one run:"
sed -n '3,14p' "$work/strace.txt" | awk '{printf "    %-12s %9d\n", $NF, $4}'

echo "== at most 21 keys: $((size * 5)) MiB, calls of 6 exchanges and one unknown hundred, 3 dates"
gen few --size $((size * 5)) --reports 10 --exchanges 101 --active 6 --unknown 1 --dates 3
for mode in exchange date both; do
  compare few "$mode"
done

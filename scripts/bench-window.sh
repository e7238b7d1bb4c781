#!/usr/bin/env bash
# Whole runs of the Qt window beside ern-batch on the same working folder: what the window's log
# costs. Not part of CI; about four minutes with the defaults (ERN_JOBS caps the build's jobs).
#
#   scripts/bench-window.sh [--reps N] [--big-size MB] [--no-big] [--work DIR] [--keep]
#
#   --reps N         rounds; the median counts (default 3)
#   --big-size MB    the report of the folder of a million log lines, in MiB (default 130)
#   --no-big         only the folder of some 60,000 log lines
#   --work DIR       scratch folder (default: a new one under ${TMPDIR:-/tmp}, removed at the end)
#   --keep           leave the scratch folder
#
# How it measures:
#  - builds Release with the window (build/perf-window) and benchmarks/tools/window_run, which
#    opens the window on Qt's offscreen platform, presses the processing button once the window
#    is shown, answers the completion box and closes the window;
#  - two working folders from scripts/gen-workfolder.py, both sorted by both (mode 2): 8 MiB with
#    4,240 keys (some 60,000 "Заменен" lines), and one report of --big-size MiB with 318 keys (a
#    million log lines);
#  - every measured run works on a fresh copy of its folder (copied, then sync), the page cache
#    warm; ern-batch writes its log to a file; the runs go in rounds, ern-batch and the window in
#    turn, and the median of the rounds counts; peak memory is /usr/bin/time's maximum resident
#    set size, and the log's share of the window's is its peak less that of the window over an
#    empty working folder;
#  - outside the measured runs, once per folder: the window's log (window_run --log) equals
#    ern-batch's line for line, and the output files of both are the same bytes.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/bench-common.sh"

reps=3
big_size=130
big=1
work=""
keep=0
while [ $# -gt 0 ]; do
  case $1 in
    --reps) reps=$2; shift 2 ;;
    --big-size) big_size=$2; shift 2 ;;
    --no-big) big=0; shift ;;
    --work) work=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,25p' "$0"; exit 0 ;;
    *) echo "bench-window.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -x /usr/bin/time ] || { echo "bench-window.sh: /usr/bin/time is missing (scripts/install-deps.sh)" >&2; exit 2; }

build=$repo/build/perf-window
echo "== build (Release with the window, $build)"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DERN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${ERN_JOBS:-$(nproc)}" --target ern-batch window_run >/dev/null
batch=$build/batch/ern-batch
window=$build/benchmarks/window_run

bench_work ern-bench-window
run=$work/run
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$work/xdg
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

echo "== machine"
echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores;" \
  "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
seconds() { awk -v ms="$1" 'BEGIN {printf "%.2f", ms / 1000}'; }

# once SRC COMMAND: a fresh copy of SRC in $run, then COMMAND inside it; sets ms and kb.
once() {
  rm -rf "$run"
  cp -a "$1" "$run"
  sync
  local t0 t1
  t0=$(date +%s%N)
  (cd "$run" && /usr/bin/time -v -o "$work/time" bash -c "$2" >"$work/stdout" 2>"$work/stderr") || {
    echo "bench-window.sh: failed: $2" >&2
    cat "$work/stderr" >&2
    exit 1
  }
  t1=$(date +%s%N)
  ms=$(((t1 - t0) / 1000000))
  kb=$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$work/time")
}
outputs_sum() {
  (cd "$run/ОТЧЕТЫ/Новые" && find . -type f -print0 | sort -z | xargs -0 md5sum | md5sum | cut -d' ' -f1)
}

# measure NAME: checks, then rounds of ern-batch and the window on $work/NAME.
measure() {
  local name=$1 src=$work/$1
  once "$src" "exec '$batch' --mode both . > log.txt"
  cp "$run/log.txt" "$work/$name.batch.log"
  local reference lines text_bytes
  reference=$(outputs_sum)
  lines=$(wc -l <"$work/$name.batch.log")
  text_bytes=$(iconv -f utf-8 -t cp1251 "$work/$name.batch.log" | wc -c)
  once "$src" "exec '$window' --mode both --log '$work/$name.window.log'"
  local same_log=no same_output=no
  cmp -s "$work/$name.batch.log" "$work/$name.window.log" && same_log=yes
  [ "$(outputs_sum)" = "$reference" ] && same_output=yes
  echo "  $lines log lines ($text_bytes bytes of Windows-1251 text); the window's log the same" \
    "as ern-batch's: $same_log; the same output files: $same_output"
  local batch_ms=() window_ms=() batch_kb=0 window_kb=0 i
  for ((i = 0; i < reps; i++)); do
    once "$src" "exec '$batch' --mode both . > log.txt"
    batch_ms+=("$ms"); [ "$kb" -gt "$batch_kb" ] && batch_kb=$kb
    once "$src" "exec '$window' --mode both"
    window_ms+=("$ms"); [ "$kb" -gt "$window_kb" ] && window_kb=$kb
  done
  local b w
  b=$(median "${batch_ms[@]}")
  w=$(median "${window_ms[@]}")
  printf '  %-10s %8s s  peak %8s KB  (runs: %s ms)\n' "ern-batch" "$(seconds "$b")" "$batch_kb" \
    "${batch_ms[*]}"
  printf '  %-10s %8s s  peak %8s KB  (runs: %s ms)\n' "window" "$(seconds "$w")" "$window_kb" \
    "${window_ms[*]}"
  awk -v w="$w" -v b="$b" -v wk="$window_kb" -v ek="$empty_kb" -v t="$text_bytes" 'BEGIN {
    printf "  window / ern-batch: %.2f; the log in the window: %.1f MB, %.2f x its text\n",
      w / b, (wk - ek) / 1024, (wk - ek) * 1024 / t }'
  [ "$same_log" = yes ] && [ "$same_output" = yes ]
}

# The window's own memory: a working folder without exchanges or reports (a log of two lines).
mkdir -p "$work/empty"
once "$work/empty" "exec '$window' --mode both"
empty_kb=$kb
echo "== the window on an empty working folder: peak $empty_kb KB"

echo "== some 60,000 log lines: 8 MiB, 4,240 keys by both, $reps rounds"
python3 "$repo/scripts/gen-workfolder.py" "$work/keys" --size 8 --reports 8 --exchanges 101 \
  --active 101 --unknown 5 --dates 40 --seed 3 >/dev/null
measure keys

if [ "$big" -eq 1 ]; then
  echo "== a million log lines: one report of $big_size MiB, 318 keys by both, $reps rounds"
  python3 "$repo/scripts/gen-workfolder.py" "$work/big" --size "$big_size" --reports 1 \
    --exchanges 101 --active 101 --unknown 5 --dates 3 --seed 7 >/dev/null
  measure big
fi

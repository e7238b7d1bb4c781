#!/usr/bin/env bash
# What the run log costs the window ern.exe: whole runs of ern.exe under Wine in Xvfb beside
# ern-batch.exe on copies of the same folder (not part of the test suite; docs/performance.md,
# "The window on Windows").
#
#   scripts/bench-window-win32.sh [--reps N] [--arch 32|64] [--million] [--work DIR]
#
# Folders (scripts/gen-workfolder.py): "many", 20 MiB in mode both with 4,240 keys, some 156,000
# log lines ("Заменен"), as in the performance document; with --million also one report of 100 MiB
# with 270 keys in mode both (90 exchanges, 3 dates), some 740,000 log lines. Each round runs both
# programs once, each on a fresh copy: ern-batch.exe as a whole process (Wine's start of some 0.3 s
# included), ern.exe from the Enter that starts the run to the completion box (polled every
# 0.1 s). The outputs of the two must be equal. Prints the median and the shortest of the rounds, the ratio
# window / ern-batch, and the peak memory (VmHWM) of each.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
reps=3
arch=32
million=0
work=
while [ $# -gt 0 ]; do
  case $1 in
    --reps) reps=$2; shift 2 ;;
    --arch) arch=$2; shift 2 ;;
    --million) million=1; shift ;;
    --work) work=$2; shift 2 ;;
    *) echo "usage: $0 [--reps N] [--arch 32|64] [--million] [--work DIR]" >&2; exit 2 ;;
  esac
done

"$repo/scripts/install-deps.sh" --windows
source "$repo/scripts/wine-env.sh"

if [ "$arch" = 32 ]; then
  build=$repo/build/win32 toolchain=$repo/cmake/toolchain-mingw-i686.cmake
else
  build=$repo/build/win64 toolchain=$repo/cmake/toolchain-mingw-x86_64.cmake
fi
[ -f "$build/CMakeCache.txt" ] ||
  cmake --no-warn-unused-cli -S "$repo" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target ern ern-batch -j "${ERN_JOBS:-$(nproc)}" >/dev/null

keep_work=1
if [ -z "$work" ]; then
  work=$(mktemp -d)
  keep_work=0
fi
mkdir -p "$work"
wine_use "$arch" "$build/wine-desktop"
wine_prefix x11
cleanup() {
  wine_stop
  [ -z "${xvfb_pid:-}" ] || display_stop
  [ "$keep_work" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT
"$wine" wineboot </dev/null >/dev/null 2>&1

gen() {
  local name=$1
  shift
  [ -d "$work/$name" ] || python3 "$repo/scripts/gen-workfolder.py" "$work/$name" "$@" >/dev/null
}
gen many --size 20 --reports 20 --exchanges 101 --active 101 --unknown 5 --dates 40 --seed 3
folders=(many)
if [ "$million" = 1 ]; then
  gen million --size 100 --reports 1 --exchanges 90 --active 90 --unknown 0 --dates 3 --seed 4
  folders+=(million)
fi

fresh() {
  rm -rf "$work/run-$2"
  cp -a "$work/$1" "$work/run-$2"
  sync
}

# The peak memory of the Windows process running $1 (its Wine loader), in kB.
peak_of() {
  local pid
  pid=$(pgrep -n -f "$1" || true)
  [ -n "$pid" ] && awk '/^VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0
}

batch_run() {  # folder -> "seconds peak_kB"
  fresh "$1" batch
  local start end
  start=$(date +%s.%N)
  (cd "$work/run-batch" && /usr/bin/time -f %M -o "$work/batch.rss" \
    "$wine" "$build/batch/ern-batch.exe" --mode both >"$work/batch.log")
  end=$(date +%s.%N)
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b - a}') $(cat "$work/batch.rss")"
}

window_run() {  # folder -> "seconds peak_kB"
  fresh "$1" window
  local title="ЭРН - Обработка отчетов ВЕЛТ" main box start end peak
  (cd "$work/run-window" && window_start "$build/win32/ern.exe" && wait "$window_pid") &
  window_pid=$!
  main=$(window_shown "$title" 120)
  sleep 0.5
  start=$(date +%s.%N)
  xdotool key Return
  box=$(window_shown "ЭРН" 3600 "$main")
  end=$(date +%s.%N)
  peak=$(peak_of 'win32[/\\]ern.exe')
  xdotool key Return
  window_gone "$box" 60
  xdotool key alt+F4
  window_wait 60
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b - a}') $peak"
}

median() {
  sort -n | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
shortest() { sort -n | head -1; }

display_start
for folder in "${folders[@]}"; do
  : >"$work/$folder.batch"
  : >"$work/$folder.window"
  for round in $(seq "$reps"); do
    batch_run "$folder" >>"$work/$folder.batch"
    window_run "$folder" >>"$work/$folder.window"
    if ! diff -r -q "$work/run-batch" "$work/run-window" >/dev/null; then
      echo "$folder, round $round: ern.exe and ern-batch.exe left different folders" >&2
      exit 1
    fi
    echo "  $folder round $round: ern-batch $(tail -1 "$work/$folder.batch"), window $(tail -1 "$work/$folder.window")" >&2
  done
  lines=$(wc -l <"$work/run-batch/../batch.log")
  b=$(cut -d' ' -f1 "$work/$folder.batch" | median)
  w=$(cut -d' ' -f1 "$work/$folder.window" | median)
  printf '%s (%d log lines, %s-bit, %d rounds): ern-batch.exe %s s (shortest %s, peak %s kB), ern.exe %s s (shortest %s, peak %s kB), window / ern-batch %.2f\n' \
    "$folder" "$lines" "$arch" "$reps" "$b" "$(cut -d' ' -f1 "$work/$folder.batch" | shortest)" \
    "$(cut -d' ' -f2 "$work/$folder.batch" | sort -n | tail -1)" "$w" \
    "$(cut -d' ' -f1 "$work/$folder.window" | shortest)" \
    "$(cut -d' ' -f2 "$work/$folder.window" | sort -n | tail -1)" \
    "$(awk -v w="$w" -v b="$b" 'BEGIN {print w / b}')"
done

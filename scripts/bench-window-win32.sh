#!/usr/bin/env bash
# What the run log costs the window ern.exe, and how often its view moves: whole runs of ern.exe
# under Wine in Xvfb beside ern-batch.exe on copies of the same folder (not part of the test suite;
# docs/performance.md, "The window on Windows").
#
#   scripts/bench-window-win32.sh [--reps N] [--arch 32|64] [--million] [--many] [--work DIR]
#                                 [--build DIR]
#
# The programs of build/win32 (build/win64 with --arch 64), or of the Windows build DIR (another
# version's, to compare with).
# Folders (scripts/gen-workfolder.py, mode both): one report of 270 keys (90 exchanges, 3 dates)
# that gives some 312,000 log lines ("300k", 42 MiB) and some 600,000 ("600k", 81 MiB), nearly all
# "Заменен"; with --million also one of some 1,000,000 (135 MiB); with --many the folder of
# thousands of keys of the performance document (20 MiB, 4,240 keys, some 156,000 log lines).
#
# Each round runs both programs once, each on a fresh copy: ern-batch.exe as a whole process
# under /usr/bin/time (Wine's start of some 0.3 s included; its elapsed time and peak memory are
# /usr/bin/time's), ern.exe from the Enter that starts the run to the completion box (polled every
# 0.1 s). Meanwhile the window is grabbed (xwd) every 0.1 s: the longest stretch over which the
# window, its log among it, showed the same picture is the log's longest standstill. The outputs of
# the two programs must be equal. Prints, per folder, the median and the shortest of the rounds,
# the ratio window / ern-batch, the longest standstill and the peak memory (VmHWM) of each.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
reps=3
arch=32
million=0
many=0
work=
build=
while [ $# -gt 0 ]; do
  case $1 in
    --reps) reps=$2; shift 2 ;;
    --arch) arch=$2; shift 2 ;;
    --million) million=1; shift ;;
    --many) many=1; shift ;;
    --work) work=$2; shift 2 ;;
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    *)
      echo "usage: $0 [--reps N] [--arch 32|64] [--million] [--many] [--work DIR] [--build DIR]" >&2
      exit 2
      ;;
  esac
done

"$repo/scripts/install-deps.sh" --windows
source "$repo/scripts/wine-env.sh"

if [ -n "$build" ]; then
  [ -f "$build/CMakeCache.txt" ] || { echo "$build: no build folder" >&2; exit 2; }
else
  if [ "$arch" = 32 ]; then
    build=$repo/build/win32 toolchain=$repo/cmake/toolchain-mingw-i686.cmake
  else
    build=$repo/build/win64 toolchain=$repo/cmake/toolchain-mingw-x86_64.cmake
  fi
  [ -f "$build/CMakeCache.txt" ] ||
    cmake --no-warn-unused-cli -S "$repo" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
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
  [ -z "${sampler:-}" ] || kill "$sampler" 2>/dev/null || true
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
long_log=(--reports 1 --exchanges 90 --active 90 --unknown 0 --dates 3 --seed 4)
gen 300k --size 42 "${long_log[@]}"
gen 600k --size 81 "${long_log[@]}"
folders=(300k 600k)
if [ "$million" = 1 ]; then
  gen 1m --size 135 "${long_log[@]}"
  folders+=(1m)
fi
if [ "$many" = 1 ]; then
  gen many --size 20 --reports 20 --exchanges 101 --active 101 --unknown 5 --dates 40 --seed 3
  folders+=(many)
fi

fresh() {
  rm -rf "$work/run-$2"
  cp -a "$work/$1" "$work/run-$2"
  sync
}

# The peak memory of the Windows process running $1 (the program itself, not the desktop that
# started it), in kB.
peak_of() {
  local pid
  pid=$(pgrep -n -f "$1" || true)
  [ -n "$pid" ] && awk '/^VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0
}

batch_run() {  # folder -> "seconds peak_kB", both /usr/bin/time's
  fresh "$1" batch
  (cd "$work/run-batch" && /usr/bin/time -f '%e %M' -o "$work/batch.time" \
    "$wine" "$build/batch/ern-batch.exe" --mode both >"$work/batch.log")
  cat "$work/batch.time"
}

# Grabs the window $1 every 0.1 s into "time checksum" lines of $2, until killed.
sample_window() {
  local window=$1 out=$2
  : >"$out"
  while true; do
    echo "$(date +%s.%N) $(xwd -silent -id "$window" 2>/dev/null | md5sum | cut -c1-12)" >>"$out"
    sleep 0.1
  done
}

# The longest time between two changes of the picture in the samples $1 up to time $2 (the box,
# which comes right after the last line is drawn).
longest_still() {
  awk -v end="$2" '
    $1 > end { exit }
    { if ($2 != shown) { if (since != "" && $1 - since > longest) longest = $1 - since
                         since = $1; shown = $2 } }
    END { printf "%.2f", longest }' "$1"
}

window_run() {  # folder -> "seconds peak_kB longest_still_s"
  fresh "$1" window
  local title="ЭРН - Обработка отчетов ВЕЛТ" main box start end peak
  (cd "$work/run-window" && window_start "$build/win32/ern.exe" && wait "$window_pid") &
  window_pid=$!
  main=$(window_shown "$title" 120)
  sleep 0.5
  start=$(date +%s.%N)
  xdotool key Return
  sample_window "$main" "$work/frames.txt" &
  sampler=$!
  box=$(window_shown "ЭРН" 3600 "$main")
  end=$(date +%s.%N)
  kill "$sampler" 2>/dev/null || true
  wait "$sampler" 2>/dev/null || true
  sampler=
  peak=$(peak_of '^[^ ]*win32[/\\]ern\.exe')
  xdotool key Return
  window_gone "$box" 60
  xdotool key alt+F4
  window_wait 60
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b - a}') $peak" \
    "$(longest_still "$work/frames.txt" "$end")"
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
    echo "  $folder round $round: ern-batch $(tail -1 "$work/$folder.batch")," \
      "window $(tail -1 "$work/$folder.window")" >&2
  done
  lines=$(wc -l <"$work/batch.log")
  b=$(cut -d' ' -f1 "$work/$folder.batch" | median)
  w=$(cut -d' ' -f1 "$work/$folder.window" | median)
  printf '%s (%d log lines, %s-bit, %d rounds): ern-batch.exe %s s (shortest %s, peak %s kB), ern.exe %s s (shortest %s, peak %s kB), window / ern-batch %.2f, log still at most %s s\n' \
    "$folder" "$lines" "$arch" "$reps" "$b" "$(cut -d' ' -f1 "$work/$folder.batch" | shortest)" \
    "$(cut -d' ' -f2 "$work/$folder.batch" | sort -n | tail -1)" "$w" \
    "$(cut -d' ' -f1 "$work/$folder.window" | shortest)" \
    "$(cut -d' ' -f2 "$work/$folder.window" | sort -n | tail -1)" \
    "$(awk -v w="$w" -v b="$b" 'BEGIN {print w / b}')" \
    "$(cut -d' ' -f3 "$work/$folder.window" | sort -n | tail -1)"
done

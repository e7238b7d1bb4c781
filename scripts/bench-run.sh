#!/usr/bin/env bash
# Whole-run measurements of ern-batch beside the I/O floor and beside the tools a user would pick
# instead, then the micro-benchmarks. Not part of CI; about seven minutes with the defaults.
#
#   scripts/bench-run.sh [--size MB] [--users-size MB] [--reps N] [--work DIR] [--keep]
#                        [--no-users] [--no-micro]
#
#   --size MB        reports of the main working folder, in MiB (default 200)
#   --users-size MB  reports of the folder on which awk and Python are compared (default 50)
#   --reps N         rounds of the measured runs; the median counts (default 3)
#   --work DIR       scratch folder (default: a new one under ${TMPDIR:-/tmp}, removed at the end)
#   --keep           leave the scratch folder
#   --no-users       leave out the awk and Python versions
#   --no-micro       leave out the Google Benchmark programs
#
# How it measures:
#  - builds Release (build/perf) and generates the working folders (scripts/gen-workfolder.py);
#  - main folder: 101 exchanges in the register, calls from 6 of them and from 1 hundred that no
#    passport names, 3 call dates: 7, 3 and 21 keys by exchange, by date and by both;
#  - every measured run works on a fresh copy of its generated folder (copied, then sync, so that
#    no write-back of the copy lands in the measurement). Nothing is dropped from the page cache:
#    every run is warm, and the figures are the cost of the CPU and of the system calls, not of
#    reading the disk. The runs go in rounds (each command once per round), so that a change of
#    the machine's load touches them alike; the median of the rounds counts;
#  - floors: the same report bytes read and the same output bytes written in 128-byte blocks
#    (io_floor), also with one fsync per report, and also spread over 21 files as the run by both
#    spreads them; the same in 1 MiB blocks; cat of all reports;
#  - ern-batch in each mode, also with fsync turned off (LD_PRELOAD of libno_fsync.so): the
#    difference is what making each report's output durable costs;
#  - the awk and Python versions (benchmarks/tools/sort.sh, sort.py) beside ern-batch on one
#    folder, their outputs compared byte for byte with ern-batch's;
#  - the system calls of a run (strace -f -y), checked by benchmarks/tools/syscalls.py;
#  - a run with thousands of keys (the cost of a slot replacement), and one into an output folder
#    that already holds 20,000 files beside the same run into an empty one;
#  - peak memory: the "Maximum resident set size" of /usr/bin/time (its %M).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/bench-common.sh"

size=200
users_size=50
reps=3
work=""
keep=0
users=1
micro=1
while [ $# -gt 0 ]; do
  case $1 in
    --size) size=$2; shift 2 ;;
    --users-size) users_size=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --no-users) users=0; shift ;;
    --no-micro) micro=0; shift ;;
    -h|--help) sed -n '2,34p' "$0"; exit 0 ;;
    *) echo "bench-run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

bench_need bench-run.sh strace /usr/bin/time python3 awk iconv
bench_build_perf ern-batch io_floor no_fsync line_file_bench sort_keys_bench output_pool_bench \
  discovery_bench
ern=$build/batch/ern-batch
floor=$build/benchmarks/io_floor
no_fsync=$build/benchmarks/libno_fsync.so
tools=$repo/benchmarks/tools

bench_work ern-bench
run=$work/run
results=$work/results.txt
: > "$results"

echo "== machine"
echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores;" \
  "memory: $(free -g | awk '/Mem:/ {print $2}') GiB; kernel $(uname -r)"
echo "scratch: $work on $(df -P "$work" | awk 'NR == 2 {print $1}')" \
  "($(stat -f -c %T "$work")); load average: $(cut -d' ' -f1-3 /proc/loadavg)"

seconds() { awk -v ms="$1" 'BEGIN {printf "%.3f", ms / 1000}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}'; }

gen() {  # gen NAME ARGS...: generates $work/NAME and keeps its summary in $work/NAME.info
  local name=$1; shift
  python3 "$repo/scripts/gen-workfolder.py" "$work/$name" "$@" > "$work/$name.info"
  cat "$work/$name"/ОТЧЕТЫ/*.rpt > /dev/null  # in the page cache from now on
}
info() { sed -n "s/^$2=//p" "$work/$1.info"; }  # info NAME KEY

last_ms=0
last_cpu=0
last_rss=0
# once SRC COMMAND: a fresh copy of SRC in $run, then COMMAND (a bash command line) inside it.
once() {
  local src=$1 cmd=$2 t0 t1
  rm -rf "$run"
  cp -a "$src" "$run"
  sync
  t0=$(date +%s%N)
  if ! (cd "$run" && /usr/bin/time -f "%M %U %S" -o "$work/time" bash -c "$cmd" \
          > "$work/stdout" 2> "$work/stderr"); then
    echo "bench-run.sh: failed: $cmd" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  t1=$(date +%s%N)
  last_ms=$(((t1 - t0) / 1000000))
  read -r last_rss user sys < <(tail -n 1 "$work/time")
  last_cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%d", (u + s) * 1000}')
}
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
# rounds N LABEL SRC COMMAND [LABEL SRC COMMAND]...: N rounds, each running every command once.
# Records per label: the median wall time, the shortest, the median CPU time, the peak memory.
rounds() {
  local n=$1; shift
  local labels=() srcs=() cmds=() i j
  while [ $# -gt 0 ]; do
    labels+=("$1"); srcs+=("$2"); cmds+=("$3"); shift 3
  done
  local -a walls cpus peaks
  for ((j = 0; j < ${#labels[@]}; j++)); do
    walls[j]=""; cpus[j]=""; peaks[j]=0
  done
  for ((i = 0; i < n; i++)); do
    for ((j = 0; j < ${#labels[@]}; j++)); do
      once "${srcs[j]}" "${cmds[j]}"
      walls[j]="${walls[j]} $last_ms"
      cpus[j]="${cpus[j]} $last_cpu"
      [ "$last_rss" -gt "${peaks[j]}" ] && peaks[j]=$last_rss
    done
  done
  for ((j = 0; j < ${#labels[@]}; j++)); do
    # shellcheck disable=SC2086
    local wall cpu shortest
    wall=$(median ${walls[j]})
    cpu=$(median ${cpus[j]})
    shortest=$(printf '%s\n' ${walls[j]} | sort -n | head -n 1)
    printf '%s|%s|%s|%s|%s\n' "${labels[j]}" "$wall" "$shortest" "$cpu" "${peaks[j]}" >> "$results"
    printf '  %-46s %8s s  cpu %7s s  %6s KB  (runs:%s ms)\n' "${labels[j]}" "$(seconds "$wall")" \
      "$(seconds "$cpu")" "${peaks[j]}" "${walls[j]}"
  done
}
field() { awk -F'|' -v l="$1" -v f="$2" '$1 == l {print $f}' "$results"; }
wall_of() { field "$1" 2; }
outputs_sum() {
  (cd "$run/ОТЧЕТЫ/Новые" && find . -type f -print0 | sort -z | xargs -0 md5sum | md5sum | cut -d' ' -f1)
}
output_bytes() { find "$run/ОТЧЕТЫ/Новые" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}'; }

echo "== main working folder: $size MiB of reports"
gen main --size "$size" --reports 40 --exchanges 101 --active 6 --unknown 1 --dates 3 --seed 1
sed 's/^/  /' "$work/main.info"
out_bytes=$(info main record_bytes)
m=$work/main
floor_args="128 ОТЧЕТЫ/Новые/floor.out $out_bytes ОТЧЕТЫ/*.rpt"

echo "== floors and ern-batch, $reps rounds"
rounds "$reps" \
  "floor: read/write 128 B" "$m" "exec '$floor' $floor_args" \
  "floor: read/write 128 B, fsync per report" "$m" "exec '$floor' --fsync $floor_args" \
  "floor: read/write 128 B into 21 files" "$m" "exec '$floor' --files 21 $floor_args" \
  "floor: read/write 1 MiB" "$m" "exec '$floor' 1048576 ${floor_args#128 }" \
  "cat of all reports" "$m" "cat ОТЧЕТЫ/*.rpt > ОТЧЕТЫ/Новые/all.out" \
  "ern-batch exchange" "$m" "exec '$ern' --mode exchange . > log.txt" \
  "ern-batch exchange, fsync off" "$m" "LD_PRELOAD='$no_fsync' exec '$ern' --mode exchange . > log.txt" \
  "ern-batch date" "$m" "exec '$ern' --mode date . > log.txt" \
  "ern-batch date, fsync off" "$m" "LD_PRELOAD='$no_fsync' exec '$ern' --mode date . > log.txt" \
  "ern-batch both" "$m" "exec '$ern' --mode both . > log.txt" \
  "ern-batch both, fsync off" "$m" "LD_PRELOAD='$no_fsync' exec '$ern' --mode both . > log.txt"
for mode in exchange date both; do
  once "$m" "exec '$ern' --mode $mode . > log.txt"
  keys=$(find "$run/ОТЧЕТЫ/Новые" -type f | wc -l)
  if [ "$(output_bytes)" -eq "$out_bytes" ]; then
    echo "  ern-batch $mode: $keys output files holding every record line"
  else
    echo "  ern-batch $mode: $keys output files, $(output_bytes) bytes, not $out_bytes: LINES LOST"
  fi
done

if [ "$users" -eq 1 ]; then
  echo "== ern-batch, awk and Python on $users_size MiB of reports of the same shape (one round)"
  gen users --size "$users_size" --reports 10 --exchanges 101 --active 6 --unknown 1 --dates 3 \
    --seed 6
  u=$work/users
  for mode in exchange date both; do
    rounds 1 "users: ern-batch $mode" "$u" "exec '$ern' --mode $mode . > log.txt"
    reference=$(outputs_sum)
    rounds 1 "users: awk $mode" "$u" "exec '$tools/sort.sh' $mode"
    [ "$(outputs_sum)" = "$reference" ] && echo "    the same bytes as ern-batch" || echo "    OUTPUT DIFFERS from ern-batch"
    rounds 1 "users: python $mode" "$u" "exec python3 '$tools/sort.py' $mode"
    [ "$(outputs_sum)" = "$reference" ] && echo "    the same bytes as ern-batch" || echo "    OUTPUT DIFFERS from ern-batch"
  done
fi

echo "== system calls of a run (20 MiB of the main folder's shape, mode both, strace -f -y)"
gen small --size 20 --reports 10 --exchanges 101 --active 6 --unknown 1 --dates 3 --seed 2
once "$work/small" "exec strace -f -y -o '$work/trace.txt' '$ern' --mode both . > log.txt"
if python3 "$tools/syscalls.py" "$work/trace.txt" "$(info small record_lines)" \
     "$(grep -c 'Заменен' "$run/log.txt" || true)" > "$work/small.calls"; then
  contract="kept"
else
  contract="BROKEN"
fi
sed 's/^/  /' "$work/small.calls"
echo "  the I/O contract: $contract"

echo "== thousands of keys (mode both: 101 exchanges, 5 unknown hundreds, 40 dates), $reps rounds"
gen many --size 20 --reports 20 --exchanges 101 --active 101 --unknown 5 --dates 40 --seed 3
rounds "$reps" \
  "many keys: ern-batch both" "$work/many" "exec '$ern' --mode both . > log.txt" \
  "many keys: ern-batch both, fsync off" "$work/many" \
  "LD_PRELOAD='$no_fsync' exec '$ern' --mode both . > log.txt" \
  "many keys: floor 128 B" "$work/many" \
  "exec '$floor' 128 ОТЧЕТЫ/Новые/floor.out $(info many record_bytes) ОТЧЕТЫ/*.rpt"
once "$work/many" "exec '$ern' --mode both . > log.txt"
replaced=$(grep -c 'Заменен' "$run/log.txt" || true)
created=$(grep -c 'Создан' "$run/log.txt" || true)
echo "  $(find "$run/ОТЧЕТЫ/Новые" -type f | wc -l) output files; $created slots created," \
  "$replaced replaced; $(info many record_lines) record lines"
gen many-small --size 2 --reports 4 --exchanges 101 --active 101 --unknown 5 --dates 8 --seed 4
once "$work/many-small" "exec strace -f -y -o '$work/many.trace' '$ern' --mode both . > log.txt"
small_replaced=$(grep -c 'Заменен' "$run/log.txt" || true)
python3 "$tools/syscalls.py" "$work/many.trace" "$(info many-small record_lines)" \
  "$small_replaced" > "$work/many.calls" || true
echo "  system calls of 2 MiB of such reports ($small_replaced replacements):"
sed 's/^/    /' "$work/many.calls"
beyond=$(sed -n 's/^calls_beyond_contract=//p' "$work/many.calls")

echo "== an output folder that holds 20,000 files already (5 MiB of reports, 5 dates), $reps rounds"
gen crowd-empty --size 5 --reports 5 --exchanges 101 --active 101 --unknown 5 --dates 5 --seed 5
gen crowd --size 5 --reports 5 --exchanges 101 --active 101 --unknown 5 --dates 5 --seed 5 \
  --old-outputs 20000
rounds "$reps" \
  "5 MiB, many keys, into an empty output folder" "$work/crowd-empty" \
  "exec '$ern' --mode both . > log.txt" \
  "5 MiB, many keys, 20,000 files there" "$work/crowd" "exec '$ern' --mode both . > log.txt"
once "$work/crowd-empty" "exec '$ern' --mode both . > log.txt"
new_keys=$(find "$run/ОТЧЕТЫ/Новые" -type f | wc -l)
once "$work/crowd" "exec strace -f -c -o '$work/crowd.strace' '$ern' --mode both . > log.txt"
reads=$(awk '$NF == "getdents64" {print $4}' "$work/crowd.strace")
echo "  about $(find "$run/ОТЧЕТЫ/Новые" -type f | wc -l) files; the run reads folders with" \
  "${reads:-0} getdents64 calls in all"

echo
echo "== results: wall time, the median of $reps warm rounds (the shortest run beside it), CPU time"
echo "   (user + system), peak memory"
base=$(wall_of "floor: read/write 128 B")
base_fsync=$(wall_of "floor: read/write 128 B, fsync per report")
printf '%-46s %8s %8s %8s %7s %8s\n' "run" "wall s" "min s" "cpu s" "ratio" "peak KB"
while IFS='|' read -r label wall shortest cpu rss; do
  mode=""
  case $label in
    *exchange*) mode=exchange ;;
    *date*) mode=date ;;
    *both*) mode=both ;;
  esac
  r="-"
  case $label in
    "ern-batch "*", fsync off") r=$(ratio "$wall" "$base") ;;
    "ern-batch "*) r=$(ratio "$wall" "$base_fsync") ;;
    "users: awk"*|"users: python"*) r=$(ratio "$wall" "$(wall_of "users: ern-batch $mode")") ;;
  esac
  printf '%-46s %8s %8s %8s %7s %8s\n' "$label" "$(seconds "$wall")" "$(seconds "$shortest")" \
    "$(seconds "$cpu")" "$r" "$rss"
done < "$results"
echo "ratio: ern-batch with fsync off to the 128-byte floor; ern-batch to the 128-byte floor with an"
echo "fsync per report; awk and Python to ern-batch in the same mode on the same folder."
echo
echo "== each as a ratio to ern-batch in the same mode (time of the other / time of ern-batch)"
printf '%-9s %10s %10s %14s %11s %8s %8s %8s\n' "mode" "ern-batch" "floor 128" \
  "128 + fsync" "floor 1 MiB" "cat" "awk" "python"
for mode in exchange date both; do
  e=$(wall_of "ern-batch $mode")
  ue=$(wall_of "users: ern-batch $mode")
  printf '%-9s %9ss %10s %14s %11s %8s %8s %8s\n' "$mode" "$(seconds "$e")" \
    "$(ratio "$base" "$e")" "$(ratio "$base_fsync" "$e")" \
    "$(ratio "$(wall_of "floor: read/write 1 MiB")" "$e")" "$(ratio "$(wall_of "cat of all reports")" "$e")" \
    "$(ratio "$(wall_of "users: awk $mode")" "$ue")" "$(ratio "$(wall_of "users: python $mode")" "$ue")"
done
echo "(the floors against ern-batch on the main folder; awk and Python against ern-batch on the"
echo "folder of --users-size MiB)"
echo
echo "ern-batch both, fsync off, to the 128-byte floor into as many files (21):" \
  "$(ratio "$(wall_of "ern-batch both, fsync off")" "$(wall_of "floor: read/write 128 B into 21 files")")"
awk -v t="$(wall_of "many keys: ern-batch both")" -v n="$(wall_of "many keys: ern-batch both, fsync off")" \
  -v f="$(wall_of "many keys: floor 128 B")" -v r="$replaced" 'BEGIN {
  if (r > 0) printf "one slot replacement: %.1f us, %.1f us of them fsync (%d replacements)\n",
    (t - f) * 1000 / r, (t - n) * 1000 / r, r }'
awk -v c="$beyond" -v r="$small_replaced" 'BEGIN {
  if (r > 0) printf "system calls per replacement: at most %.1f (every call beyond one read and one write per 128 bytes, start-up included)\n",
    c / r }'
awk -v a="$(wall_of "5 MiB, many keys, 20,000 files there")" \
  -v b="$(wall_of "5 MiB, many keys, into an empty output folder")" -v n="$new_keys" 'BEGIN {
  if (n > 0) printf "20,000 files in the output folder: %+.3f ms per new key (%d new keys)\n", (a - b) / n, n }'

if [ "$micro" -eq 1 ]; then
  echo
  echo "== micro-benchmarks (build/perf/benchmarks)"
  for b in line_file_bench sort_keys_bench output_pool_bench discovery_bench; do
    (cd "$work" && "$build/benchmarks/$b" --benchmark_min_time=0.2 2>/dev/null |
       grep -E '^(BM_|Benchmark)')
  done
fi

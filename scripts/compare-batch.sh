#!/usr/bin/env bash
# Runs two builds of ern-batch over copies of the same generated working folders (several shapes
# and seeds, every sort mode) and compares what they leave: every file of the folder, name and
# bytes, and the log with the exit status. For a change that must not change behaviour: build
# the program before and after it, then
#   scripts/compare-batch.sh OLD/ern-batch NEW/ern-batch
# Ends with status 1 where any run differs.
set -euo pipefail
cd "$(dirname "$0")/.."
old=$(realpath "$1") new=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

shapes=(
  "--exchanges 5 --dates 3 --reports 3 --size 0.2"
  "--exchanges 30 --active 25 --unknown 3 --dates 20 --reports 6 --report-dates 10 --size 1.5"
  "--exchanges 101 --dates 40 --reports 4 --report-dates 40 --size 1 --old-outputs 50"
)
runs=0 differ=0
for seed in 1 2 3 4 5 6; do
  for shape in "${shapes[@]}"; do
    rm -rf "$scratch/source"
    # shellcheck disable=SC2086
    python3 scripts/gen-workfolder.py $shape --seed "$seed" "$scratch/source" >/dev/null
    for mode in exchange date both; do
      runs=$((runs + 1))
      for side in old new; do
        rm -rf "$scratch/$side"
        cp -a "$scratch/source" "$scratch/$side"
        program=$old
        [ "$side" = new ] && program=$new
        status=0
        (cd "$scratch/$side" && "$program" --mode "$mode" . >"../$side.log" 2>&1) || status=$?
        echo "status $status" >>"$scratch/$side.log"
      done
      if ! diff -r "$scratch/old" "$scratch/new" >/dev/null ||
        ! cmp -s "$scratch/old.log" "$scratch/new.log"; then
        differ=$((differ + 1))
        echo "differs: seed $seed, --mode $mode, $shape"
      fi
    done
  done
done
echo "compare-batch.sh: $runs runs, $differ differ"
[ "$differ" -eq 0 ]

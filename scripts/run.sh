#!/usr/bin/env bash
# The program's main job. Installs what is missing, builds what it needs (Release, build/run) and
# opens the window ern in a working folder:
#
#   scripts/run.sh           a fresh copy of sample/ in a scratch folder (mktemp -d)
#   scripts/run.sh FOLDER    the working folder FOLDER itself (its reports are processed!)
#
# Without a display ($DISPLAY and $WAYLAND_DISPLAY empty) it does the same job through ern-batch
# (discovery, then one run sorting by exchange and call date) and prints the run log.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ]; then
  echo "usage: scripts/run.sh [FOLDER]"
  exit 0
fi
if [ $# -gt 1 ]; then
  echo "usage: scripts/run.sh [FOLDER]" >&2
  exit 2
fi

if [ $# -eq 1 ]; then
  if [ ! -d "$1" ]; then
    echo "run.sh: $1 is not a folder" >&2
    exit 2
  fi
  folder=$(cd "$1" && pwd)
else
  folder=""  # made after the build, so that a failed build leaves no scratch folder behind
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  target=ern
else
  target=ern-batch
fi

"$repo/scripts/install-deps.sh"

build="$repo/build/run"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DERN_BUILD_GUI="$([ "$target" = ern ] && echo ON || echo OFF)" \
  -DERN_BUILD_TESTS=OFF -DERN_BUILD_BENCHMARKS=OFF >/dev/null
if ! cmake --build "$build" --target "$target" -j "$(nproc)"; then
  if [ "$target" = ern ]; then
    echo "run.sh: the window (ern) did not build; see the messages above." >&2
    echo "run.sh: without a display the same job runs through ern-batch:" \
      "env -u DISPLAY -u WAYLAND_DISPLAY scripts/run.sh" >&2
  else
    echo "run.sh: ern-batch did not build; see the messages above." >&2
  fi
  exit 1
fi

if [ -z "$folder" ]; then
  folder=$(mktemp -d "${TMPDIR:-/tmp}/ern-sample.XXXXXX")
  cp -R "$repo/sample/." "$folder/"
  echo "run.sh: a copy of sample/ in $folder"
fi

if [ "$target" = ern ]; then
  echo "run.sh: opening the window in $folder"
  cd "$folder"
  exec "$build/app/ern"
fi

echo "run.sh: no display: ern-batch --mode both in $folder"
status=0
"$build/batch/ern-batch" --mode both "$folder" || status=$?
echo "run.sh: working folder: $folder (sorted output in ОТЧЕТЫ/Новые, processed reports in ОТЧЕТЫ/Старые)"
exit "$status"

#!/usr/bin/env bash
# Installs what is missing, checks the formatting of the sources (scripts/check-format.sh), builds
# the project twice (plain, and with AddressSanitizer and UndefinedBehaviorSanitizer), warnings as
# errors, and runs the whole test suite of each build through ctest, the plain one also
# ern-batch --watch from outside (scripts/watch-check.py --short); then a Release build as a user types it (the README's compiler, no options: it must
# build without a warning) with its tests; the Windows builds with their tests under Wine
# (scripts/test-windows.sh); a short run of each fuzz target; and the packages, built
# (scripts/package.sh) and checked (scripts/test-packages.sh).
#   scripts/test.sh          (ERN_JOBS=N for fewer parallel jobs than the machine has cores)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=${ERN_JOBS:-$(nproc)}
export ERN_JOBS=$jobs
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DERN_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== formatting"
scripts/check-format.sh
echo "== plain build"
run_build build/release
echo "== ern-batch --watch from outside (short form of scripts/watch-check.py)"
python3 scripts/watch-check.py --short build/release/batch/ern-batch
echo "== sanitizer build"
run_build build/sanitize -DERN_SANITIZE=ON -DERN_BUILD_BENCHMARKS=OFF
echo "== Release build as a user types it"
# cmake -S . -B build/user -DCMAKE_BUILD_TYPE=Release && cmake --build build/user: warnings are
# not errors there, so the log is read for them.
cmake -S . -B build/user -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/user -j "$jobs" 2>&1 | tee build/user-build.log
if grep -E 'warning:' build/user-build.log; then
  echo "test.sh: the Release build gives warnings" >&2
  exit 1
fi
ctest --test-dir build/user --output-on-failure -j "$jobs"
echo "== Windows builds"
# The core, ern-batch and the test programs cross-built for 32- and 64-bit Windows; the 64-bit
# test programs run under Wine (installs mingw-w64 and Wine where they are missing).
scripts/test-windows.sh
echo "== fuzz targets (20 s each, the whole run 90 s)"
scripts/fuzz.sh --short
echo "== packages"
scripts/package.sh
scripts/test-packages.sh

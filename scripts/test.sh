#!/usr/bin/env bash
# Installs what is missing, builds the project twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs the whole test suite of each build through ctest; then the
# Windows builds with their tests under Wine (scripts/test-windows.sh) and a short run of each fuzz
# target.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== plain build"
run_build build/release
echo "== sanitizer build"
run_build build/sanitize -DERN_SANITIZE=ON -DERN_BUILD_BENCHMARKS=OFF
echo "== Windows builds"
# The core, ern-batch and the test programs cross-built for 32- and 64-bit Windows; the 64-bit
# test programs run under Wine (installs mingw-w64 and Wine where they are missing).
scripts/test-windows.sh
echo "== fuzz targets (20 s each, the whole run 90 s)"
scripts/fuzz.sh --short

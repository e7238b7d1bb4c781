#!/usr/bin/env bash
# The whole check, CI's (.ci/run): installs what is missing, then runs the workflows of
# CMakePresets.json, each a configure, a build and its tests through ctest, in build/<preset>:
#   release   the plain build, warnings as errors: the test suite with the formatting check
#             (format), ern-batch --watch from outside (watch_outside) and a short run of each
#             fuzz target (label fuzz)
#   sanitize  the same with AddressSanitizer and UndefinedBehaviorSanitizer (no fuzz, no format)
#   user      Release as a user types it, no option: its build log must hold no warning
#   win32     the Windows builds (mingw-w64), their tests under the Wine of their kind, with the
#   win64     programs' DLL check, ern-batch.exe over sample/ and into NUL, ern.exe in Xvfb
# and then the packages, built (scripts/package.sh) and checked in a fresh system
# (scripts/test-packages.sh), which stay scripts: they need root.
#   scripts/test.sh          (ERN_JOBS=N for fewer parallel jobs than the machine has cores)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/install-deps.sh --windows

jobs=${ERN_JOBS:-$(nproc)}
export ERN_JOBS=$jobs
# cmake --build and ctest, as the workflows start them, take their parallel jobs from these.
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs
started=$SECONDS

workflow() {
  echo "== workflow $1"
  cmake --workflow --preset "$1"
}

workflow release
workflow sanitize

# Warnings are no errors in the user's build (no option), so its log is read for them. Only the
# compiler writes "warning:" there: a test's output shows only where it fails.
mkdir -p build
echo "== workflow user"
cmake --workflow --preset user 2>&1 | tee build/user.log
if grep -E 'warning:' build/user.log; then
  echo "test.sh: the Release build as a user types it gives warnings (build/user.log)" >&2
  exit 1
fi

workflow win32
workflow win64

echo "== packages"
scripts/package.sh
scripts/test-packages.sh
echo "== test.sh: all passed in $((SECONDS - started)) s"

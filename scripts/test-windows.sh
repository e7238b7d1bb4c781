#!/usr/bin/env bash
# The Windows builds alone, as scripts/test.sh runs them: installs what is missing (mingw-w64,
# both Wines, Xvfb, xdotool, strace), then the workflows win32 and win64 of CMakePresets.json
# (build/win32, build/win64): each cross-builds the core, ern-batch.exe, ern.exe and the test
# programs and runs its tests through ctest under the Wine of its kind (tests/, tests/wine/).
#   scripts/test-windows.sh          (ERN_JOBS: parallel jobs, default the number of cores)
#   scripts/test-windows.sh win32    one of them
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --windows

jobs=${ERN_JOBS:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(win32 win64)
for preset in "${presets[@]}"; do
  case "$preset" in
    win32 | win64) ;;
    *)
      echo "test-windows.sh: unknown build $preset (win32 or win64)" >&2
      exit 2
      ;;
  esac
done

started=$SECONDS
for preset in "${presets[@]}"; do
  echo "== workflow $preset"
  cmake --workflow --preset "$preset"
done
echo "== Windows builds and tests: $((SECONDS - started)) s"

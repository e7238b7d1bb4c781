#!/usr/bin/env bash
# The Windows builds, cross-compiled with mingw-w64: installs what is missing, builds the core,
# ern-batch and the test programs for 32-bit Windows (the system's own target: built and checked,
# not run, since Debian has no 32-bit Wine beside wine64) and for 64-bit Windows, and runs the
# 64-bit test programs through ctest under wine64 (each program as a few GoogleTest shards, not
# once per test case: Wine's start costs more than most cases; batch_tests among them, which start
# ern-batch.exe as a process) and ern-batch.exe over the sample. scripts/test.sh runs it after the
# Linux builds.
#   scripts/test-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh --windows

jobs=${ERN_JOBS:-$(nproc)}
started=$SECONDS

# The toolchain file is all a cross build needs: what has no Windows build here (the Qt window,
# Google Benchmark) is left out by itself.
build() {
  local dir=$1 toolchain=$2
  cmake --no-warn-unused-cli -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DERN_WERROR=ON >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# Every program is a Windows executable of the expected kind that needs no DLL beyond Windows'
# own: libgcc, libstdc++ and winpthread are linked in.
check_programs() {
  local dir=$1 triplet=$2 format=$3
  local programs
  mapfile -t programs < <(find "$dir" -name '*.exe' -not -path '*/CMakeFiles/*' \
    -not -path "$dir/wine-prefix/*" | sort)
  if [ ${#programs[@]} -eq 0 ]; then
    echo "no programs in $dir" >&2
    return 1
  fi
  local program dlls
  for program in "${programs[@]}"; do
    if ! "$triplet-objdump" -f "$program" | grep -q "file format $format"; then
      echo "$program: not $format" >&2
      return 1
    fi
    dlls=$("$triplet-objdump" -p "$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' |
      grep -v -E '^(kernel32|msvcrt|user32|advapi32|shell32|ole32|ws2_32|api-ms-win-.*)\.dll$' ||
      true)
    if [ -n "$dlls" ]; then
      echo "$program needs: $dlls" >&2
      return 1
    fi
    echo "  $(basename "$program"): $format, no DLL beyond Windows' own"
  done
}

echo "== Windows 32-bit build"
build build/win32 cmake/toolchain-mingw-i686.cmake
check_programs build/win32 i686-w64-mingw32 pei-i386

echo "== Windows 64-bit build"
build build/win64 cmake/toolchain-mingw-x86_64.cmake
check_programs build/win64 x86_64-w64-mingw32 pei-x86-64

echo "== Windows 64-bit tests under wine64"
# A Wine prefix of the build's own, made once (wineboot takes some seconds) and then reused; one
# wine server serves every test program of the run and ends with it.
export WINEPREFIX="$root/build/win64/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
# Wine keeps file names, and reads a program's arguments, in the locale's character set; the tests'
# names are Cyrillic, and a machine without a locale (LANG unset: ASCII) would lose them.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
wine64=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  rm -rf "$WINEPREFIX"
  "$wine64" wineboot --init >/dev/null 2>&1 || true
  "$wineserver" -w
fi
[ -f "$WINEPREFIX/system.reg" ] || {
  echo "wineboot did not set up $WINEPREFIX" >&2
  exit 1
}
# (A server of this prefix that is still running, from an earlier run or by hand, serves as well.)
"$wineserver" -p </dev/null >/dev/null 2>&1 || true
trap '"$wineserver" -k 2>/dev/null || true' EXIT
# Wine's own services start with the first program and inherit its standard output: started
# here, they do not hold a test's output pipe open after the test has ended (ctest would wait).
"$wine64" wineboot </dev/null >/dev/null 2>&1

ctest --test-dir build/win64 --output-on-failure -j "$jobs" --timeout 600

echo "== ern-batch.exe over the sample working folder under wine64"
# The process itself as a scheduled run starts it, with the working folder as its argument: every
# pending report sorted and archived, the log with Linux's line ends, nothing on standard error.
work=$(mktemp -d)
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT
folder="$work/рабочая папка"
cp -r sample "$folder"
pending=$(find "$folder/ОТЧЕТЫ" -maxdepth 1 -type f -iname '*.rpt' | wc -l)
(cd "$work" && "$wine64" "$root/build/win64/batch/ern-batch.exe" --mode both "рабочая папка" \
  >"$work/out.txt" 2>"$work/err.txt") || {
  echo "ern-batch.exe failed:" >&2
  cat "$work/err.txt" >&2
  exit 1
}
left=$(find "$folder/ОТЧЕТЫ" -maxdepth 1 -type f -iname '*.rpt' | wc -l)
archived=$(find "$folder/ОТЧЕТЫ/Старые" -maxdepth 1 -type f -iname '*.rpt' | wc -l)
if [ -s "$work/err.txt" ] || [ "$pending" -eq 0 ] || [ "$left" -ne 0 ] ||
  [ "$archived" -ne "$pending" ] || grep -q $'\r' "$work/out.txt" ||
  ! grep -qx "Обработано файлов отчетов: $pending" "$work/out.txt"; then
  echo "ern-batch.exe: unexpected result ($pending pending, $left left, $archived archived)" >&2
  cat "$work/out.txt" "$work/err.txt" >&2
  exit 1
fi
echo "  $pending reports sorted into $(find "$folder/ОТЧЕТЫ/Новые" -type f | wc -l) output files"

echo "== Windows builds and tests: $((SECONDS - started)) s"

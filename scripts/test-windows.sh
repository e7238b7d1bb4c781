#!/usr/bin/env bash
# The Windows builds, cross-compiled with mingw-w64: installs what is missing, builds the core,
# ern-batch, the window ern.exe and the test programs for 32-bit Windows (the system's own target)
# and for 64-bit Windows, checks that every program needs no DLL beyond Windows' own, and runs:
# - the test programs of each build through ctest under the Wine of its kind (32-bit Wine, wine64),
#   each program as a few GoogleTest shards (Wine's start costs more than most cases): batch_tests
#   start ern-batch.exe as a process, win32_tests drive the window in-process without a display;
# - ern-batch.exe over the sample working folder, and with its log sent to NUL; the 32-bit one's
#   --watch from outside (scripts/watch-check.py --short);
# - ern.exe of each build as a user starts it, in a display of its own (Xvfb) over a generated
#   working folder: Enter, another Enter during the run, the completion box awaited, still there a
#   second later and closed with Enter, Alt+F4; its folder must then equal that of ern-batch.exe
#   over a copy.
# scripts/test.sh runs it after the Linux builds.
#   scripts/test-windows.sh          (ERN_JOBS: parallel jobs, default the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh --windows
source scripts/wine-env.sh

jobs=${ERN_JOBS:-$(nproc)}
started=$SECONDS

# The toolchain file is all a cross build needs: what has no Windows build here (the Qt window,
# Google Benchmark) is left out by itself.
build() {
  local dir=$1 toolchain=$2
  cmake --no-warn-unused-cli -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DERN_WERROR=ON -DERN_BUILD_GUI=ON >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# Every program is a Windows executable of the expected kind that needs no DLL beyond Windows'
# own: libgcc, libstdc++ and winpthread are linked in. ern.exe is a window program (no console).
check_programs() {
  local dir=$1 triplet=$2 format=$3
  local programs
  mapfile -t programs < <(find "$dir" -name '*.exe' -not -path '*/CMakeFiles/*' \
    -not -path "$dir/wine-*/*" | sort)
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
      grep -v -E '^(kernel32|msvcrt|user32|gdi32|comctl32|advapi32|shell32|ole32|ws2_32|api-ms-win-.*)\.dll$' ||
      true)
    if [ -n "$dlls" ]; then
      echo "$program needs: $dlls" >&2
      return 1
    fi
    echo "  $(basename "$program"): $format, no DLL beyond Windows' own"
  done
  local headers
  headers=$("$triplet-objdump" -p "$dir/win32/ern.exe")
  if ! grep -q '^Subsystem.*(Windows GUI)' <<<"$headers"; then
    echo "$dir/win32/ern.exe: not a window program" >&2
    return 1
  fi
}

trap wine_stop EXIT

# A Wine prefix of the build's own, made once and then reused; one wine server serves every
# program of the run in it and ends with the script. A server of the prefix that is still running
# (from an earlier run or by hand) serves as well.
use_prefix() {
  local arch=$1 prefix=$2 driver=$3
  wine_use "$arch" "$prefix"
  wine_prefix "$driver"
  "$wineserver" -p </dev/null >/dev/null 2>&1 || true
  # Wine's own services start with the first program and inherit its standard output: started
  # here, they do not hold a test's output pipe open after the test has ended (ctest would wait).
  (unset DISPLAY WAYLAND_DISPLAY; "$wine" wineboot </dev/null >/dev/null 2>&1)
}

run_tests() {
  local arch=$1 dir=$2
  echo "== Windows $arch-bit tests under Wine"
  # No display: the window's tests draw through Wine's null graphics driver.
  use_prefix "$arch" "$root/$dir/wine-prefix" null
  (unset DISPLAY WAYLAND_DISPLAY; ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600)
}

# The process itself as a scheduled run starts it, with the working folder as its argument: every
# pending report sorted and archived, the log with Linux's line ends, nothing on standard error.
batch_over_sample() {
  local arch=$1 dir=$2
  echo "== ern-batch.exe ($arch-bit) over the sample working folder"
  use_prefix "$arch" "$root/$dir/wine-prefix" null
  local work
  work=$(mktemp -d)
  local folder="$work/рабочая папка"
  cp -r sample "$folder"
  local pending left archived
  pending=$(find "$folder/ОТЧЕТЫ" -maxdepth 1 -type f -iname '*.rpt' | wc -l)
  (cd "$work" && "$wine" "$root/$dir/batch/ern-batch.exe" --mode both "рабочая папка" \
    >"$work/out.txt" 2>"$work/err.txt") || {
    echo "ern-batch.exe failed:" >&2
    cat "$work/err.txt" >&2
    return 1
  }
  left=$(find "$folder/ОТЧЕТЫ" -maxdepth 1 -type f -iname '*.rpt' | wc -l)
  archived=$(find "$folder/ОТЧЕТЫ/Старые" -maxdepth 1 -type f -iname '*.rpt' | wc -l)
  if [ -s "$work/err.txt" ] || [ "$pending" -eq 0 ] || [ "$left" -ne 0 ] ||
    [ "$archived" -ne "$pending" ] || grep -q $'\r' "$work/out.txt" ||
    ! grep -qx "Обработано файлов отчетов: $pending" "$work/out.txt"; then
    echo "ern-batch.exe: unexpected result ($pending pending, $left left, $archived archived)" >&2
    cat "$work/out.txt" "$work/err.txt" >&2
    return 1
  fi
  echo "  $pending reports sorted into $(find "$folder/ОТЧЕТЫ/Новые" -type f | wc -l) output files"
  rm -rf "$work"
}

# ern-batch.exe --watch from outside: the short form of scripts/watch-check.py under Wine, with
# a slow writer that is a Windows program (Wine's sharing sees only those).
watch_from_outside() {
  local arch=$1 dir=$2
  echo "== ern-batch.exe --watch ($arch-bit) from outside"
  use_prefix "$arch" "$root/$dir/wine-prefix" null
  python3 scripts/watch-check.py --short --wine "$wine" "$dir/batch/ern-batch.exe"
}

# The log sent to NUL, as a scheduled task or a script does (cmd's "> NUL"): NUL is a character
# device but no console, so the log goes out in blocks at the log's pace as into a file, not a
# line or a byte at a time. Wine writes NUL as /dev/null: strace counts the writes there. The
# folder must be sorted as with the log in a file, and the writes be far fewer than the lines.
batch_to_nul() {
  local arch=$1 dir=$2
  echo "== ern-batch.exe ($arch-bit) with its log sent to NUL"
  use_prefix "$arch" "$root/$dir/wine-prefix" null
  local work
  work=$(mktemp -d)
  python3 scripts/gen-workfolder.py "$work/nul" --exchanges 30 --reports 6 --size 4 --dates 5 \
    >/dev/null
  cp -r "$work/nul" "$work/file"
  (cd "$work/file" && "$wine" "$root/$dir/batch/ern-batch.exe" >"$work/file.log")
  local program lines writes
  program="Z:$(tr / '\\' <<<"$root/$dir/batch/ern-batch.exe")"
  (cd "$work/nul" && strace -f -qq -y -e trace=write -o "$work/strace.txt" \
    "$wine" cmd /c "$program" '>' NUL)
  lines=$(wc -l <"$work/file.log")
  writes=$(grep -c '</dev/null>' "$work/strace.txt" || true)
  if ! diff -r -q "$work/nul" "$work/file" >/dev/null || [ "$lines" -lt 1000 ] ||
    [ $((writes * 10)) -ge "$lines" ]; then
    echo "ern-batch.exe > NUL: $writes writes for $lines log lines, or another folder" >&2
    return 1
  fi
  echo "  $lines log lines in $writes writes"
  rm -rf "$work"
}

# Presses Enter in the window just shown (the pointer on the desktop first: keys go to the window
# under it) and gives the completion box "ЭРН" once it shows, at most $2 seconds later. A window
# that has just shown may not take a key yet: where no run has begun 10 s after a press (no lock
# "ОТЧЕТЫ/.lock", nothing in "Старые", no box), Enter is pressed again, twice at most. The run
# holds the lock throughout, so a press is never repeated into a run under way. Once the run is
# under way, Enter is pressed into it as a clerk does whose log seems to stand still: the window
# takes no input during a run, and that Enter must not close the box as it opens, so the box must
# still stand a second after it showed.
press_until_run() {
  local folder=$1 seconds=$2 presses=0 waited=0 started=0 during=0 ended=0 box
  xdotool mousemove 1 1 && sleep 0.5 && xdotool key Return || return 1
  presses=1
  for _ in $(seq $((seconds * 10))); do
    box=$(xdotool search --onlyvisible --name "^ЭРН\$" 2>/dev/null | head -1 || true)
    if [ -n "$box" ]; then
      if [ "$during" -eq 0 ]; then
        echo "the run ended before Enter could be pressed during it" >&2
        return 1
      fi
      sleep 1
      if ! xdotool search --onlyvisible --name "^ЭРН\$" 2>/dev/null | grep -qx "$box"; then
        echo "the Enter pressed during the run closed the completion box" >&2
        return 1
      fi
      echo "$box"
      return 0
    fi
    if [ -e "$folder/ОТЧЕТЫ/.lock" ] || [ -n "$(ls -A "$folder/ОТЧЕТЫ/Старые" 2>/dev/null)" ]; then
      started=1
    fi
    # The press counts where the run still holds its lock after it.
    if [ "$during" -eq 0 ] && [ -e "$folder/ОТЧЕТЫ/.lock" ]; then
      xdotool key Return || return 1
      [ ! -e "$folder/ОТЧЕТЫ/.lock" ] || during=1
    fi
    # A run that has ended shows its box at once: one that is not there 10 s later was closed
    # as it opened.
    if [ "$during" -eq 1 ] && [ ! -e "$folder/ОТЧЕТЫ/.lock" ]; then
      ended=$((ended + 1))
      if [ "$ended" -ge 100 ]; then
        echo "the run ended and no completion box stands: the Enter pressed during it closed it" >&2
        return 1
      fi
    fi
    waited=$((waited + 1))
    if [ "$started" -eq 0 ] && [ "$waited" -ge 100 ] && [ "$presses" -lt 3 ]; then
      echo "  no run 10 s after Enter: pressed again" >&2
      xdotool mousemove 1 1 && sleep 0.5 && xdotool key Return || return 1
      presses=$((presses + 1))
      waited=0
    fi
    sleep 0.1
  done
  echo "no completion box \"ЭРН\" after $seconds s (presses: $presses, run begun: $started)" >&2
  return 1
}

# ern.exe as a user starts it: the window opens, Enter presses the processing button (the focus is
# on the mode group), an Enter pressed during the run does nothing, the completion box comes and
# stays, Enter closes it, Alt+F4 closes the window and the program ends with 0. The folder then equals that of ern-batch.exe over a copy of it.
window_run() {
  local arch=$1 dir=$2
  echo "== ern.exe ($arch-bit) under Wine in Xvfb against ern-batch.exe"
  use_prefix "$arch" "$root/$dir/wine-desktop" x11
  local work
  work=$(mktemp -d)
  # Long enough (some 25,000 log lines) for an Enter pressed while it works.
  python3 scripts/gen-workfolder.py "$work/window" --exchanges 30 --reports 6 --size 8 \
    --dates 5 >/dev/null
  cp -r "$work/window" "$work/batch"
  (cd "$work/batch" && "$wine" "$root/$dir/batch/ern-batch.exe" >"$work/batch.log")
  display_start
  local title="ЭРН - Обработка отчетов ВЕЛТ" status=0 box
  (cd "$work/window" && window_start "$root/$dir/win32/ern.exe" && wait "$window_pid") &
  window_pid=$!
  {
    window_shown "$title" 120 >/dev/null &&
      box=$(press_until_run "$work/window" 180) &&
      xdotool key Return &&
      window_gone "$box" 60 &&
      xdotool key alt+F4 &&
      window_wait 60
  } || status=$?
  display_stop
  if [ "$status" -ne 0 ]; then
    echo "ern.exe ($arch-bit): the run did not go as a user's would" >&2
    return 1
  fi
  if ! diff -r "$work/window" "$work/batch" >"$work/diff.txt"; then
    echo "ern.exe ($arch-bit) and ern-batch.exe left different folders:" >&2
    head -20 "$work/diff.txt" >&2
    return 1
  fi
  echo "  the same $(find "$work/window/ОТЧЕТЫ/Новые" -type f | wc -l) output files" \
    "and $(find "$work/window/ОТЧЕТЫ/Старые" -type f | wc -l) archived reports"
  rm -rf "$work"
}

echo "== Windows 32-bit build"
build build/win32 cmake/toolchain-mingw-i686.cmake
check_programs build/win32 i686-w64-mingw32 pei-i386

echo "== Windows 64-bit build"
build build/win64 cmake/toolchain-mingw-x86_64.cmake
check_programs build/win64 x86_64-w64-mingw32 pei-x86-64

run_tests 32 build/win32
run_tests 64 build/win64
batch_over_sample 32 build/win32
batch_over_sample 64 build/win64
batch_to_nul 32 build/win32
batch_to_nul 64 build/win64
watch_from_outside 32 build/win32
window_run 32 build/win32
window_run 64 build/win64

echo "== Windows builds and tests: $((SECONDS - started)) s"

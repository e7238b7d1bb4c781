#!/usr/bin/env bash
# The tests of a Windows build under Wine that are no test program: ctest runs each command as a
# test of its own (tests/wine/CMakeLists.txt), in the environment it gives (WINEPREFIX, WINEARCH,
# ERN_WINE the Wine of the build's kind).
#   wine_check.sh start DRIVER           the fixture's prefix made (once) and its server started
#   wine_check.sh stop                   its server ended
#   wine_check.sh xvfb-start DIR         a display of its own, its number and process in DIR
#   wine_check.sh xvfb-stop DIR
#   wine_check.sh programs BUILD TRIPLET FORMAT [ERN.EXE]
#   wine_check.sh sample ERN-BATCH.EXE
#   wine_check.sh nul ERN-BATCH.EXE
#   wine_check.sh window DIR ERN.EXE ERN-BATCH.EXE
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/wine-env.sh"
wine=${ERN_WINE:-}

# The prefix of WINEPREFIX, made once with DRIVER (null: no display; x11: Xvfb) and then reused.
# Its server keeps running until the fixture's stop, and Wine's own services start here: started
# inside a test, they would inherit its output and hold it open after it ended (ctest would wait).
start() {
  local driver=$1
  wine_prefix "$driver"
  "$wineserver" -p </dev/null >/dev/null 2>&1 || true
  (unset DISPLAY WAYLAND_DISPLAY; "$wine" wineboot </dev/null >/dev/null 2>&1)
}

stop() {
  "$wineserver" -k 2>/dev/null || true
}

xvfb-start() {
  local dir=$1
  mkdir -p "$dir"
  display_start </dev/null
  echo "$DISPLAY" >"$dir/display"
  echo "$xvfb_pid" >"$dir/pid"
}

xvfb-stop() {
  local dir=$1
  if [ -f "$dir/pid" ]; then
    kill "$(cat "$dir/pid")" 2>/dev/null || true
  fi
  rm -f "$dir/pid" "$dir/display"
}

# Every program is a Windows executable of the expected kind that needs no DLL beyond Windows'
# own: libgcc, libstdc++ and winpthread are linked in. ern.exe is a window program (no console).
programs() {
  local dir=$1 triplet=$2 format=$3 window=${4:-}
  local programs
  mapfile -t programs < <(find "$dir" -name '*.exe' -not -path '*/CMakeFiles/*' \
    -not -path "$dir/wine-*/*" | sort)
  if [ ${#programs[@]} -eq 0 ]; then
    echo "no programs in $dir" >&2
    return 1
  fi
  # objdump's output is read whole before grep looks at it: grep -q, done at the first match,
  # would end objdump with SIGPIPE, which pipefail counts as a failure.
  local program dlls headers
  for program in "${programs[@]}"; do
    headers=$("$triplet-objdump" -f "$program")
    if ! grep -q "file format $format" <<<"$headers"; then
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
    echo "$(basename "$program"): $format, no DLL beyond Windows' own"
  done
  if [ -n "$window" ]; then
    headers=$("$triplet-objdump" -p "$window")
    if ! grep -q '^Subsystem.*(Windows GUI)' <<<"$headers"; then
      echo "$window: not a window program" >&2
      return 1
    fi
  fi
}

# The process itself as a scheduled run starts it, with the working folder as its argument: every
# pending report sorted and archived, the log with Linux's line ends, nothing on standard error.
sample() {
  local program=$1 work
  work=$(mktemp -d)
  local folder="$work/рабочая папка"
  cp -r "$root/sample" "$folder"
  local pending left archived
  pending=$(find "$folder/ОТЧЕТЫ" -maxdepth 1 -type f -iname '*.rpt' | wc -l)
  (cd "$work" && "$wine" "$program" --mode both "рабочая папка" \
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
  echo "$pending reports sorted into $(find "$folder/ОТЧЕТЫ/Новые" -type f | wc -l) output files"
  rm -rf "$work"
}

# The log sent to NUL, as a scheduled task or a script does (cmd's "> NUL"): NUL is a character
# device but no console, so the log goes out in blocks at the log's pace as into a file, not a
# line or a byte at a time. Wine writes NUL as /dev/null: strace counts the writes there. The
# folder must be sorted as with the log in a file, and the writes be far fewer than the lines.
nul() {
  local program=$1 work
  work=$(mktemp -d)
  python3 "$root/scripts/gen-workfolder.py" "$work/nul" --exchanges 30 --reports 6 --size 4 \
    --dates 5 >/dev/null
  cp -r "$work/nul" "$work/file"
  (cd "$work/file" && "$wine" "$program" >"$work/file.log")
  local lines writes
  (cd "$work/nul" && strace -f -qq -y -e trace=write -o "$work/strace.txt" \
    "$wine" cmd /c "Z:$(tr / '\\' <<<"$program")" '>' NUL)
  lines=$(wc -l <"$work/file.log")
  writes=$(grep -c '</dev/null>' "$work/strace.txt" || true)
  if ! diff -r -q "$work/nul" "$work/file" >/dev/null || [ "$lines" -lt 1000 ] ||
    [ $((writes * 10)) -ge "$lines" ]; then
    echo "ern-batch.exe > NUL: $writes writes for $lines log lines, or another folder" >&2
    return 1
  fi
  echo "$lines log lines in $writes writes"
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
      echo "no run 10 s after Enter: pressed again" >&2
      xdotool mousemove 1 1 && sleep 0.5 && xdotool key Return || return 1
      presses=$((presses + 1))
      waited=0
    fi
    sleep 0.1
  done
  echo "no completion box \"ЭРН\" after $seconds s (presses: $presses, run begun: $started)" >&2
  return 1
}

# ern.exe as a user starts it, in the display of the fixture xvfb: the window opens, Enter presses
# the processing button (the focus is on the mode group), an Enter pressed during the run does
# nothing, the completion box comes and stays, Enter closes it, Alt+F4 closes the window and the
# program ends with 0. The folder then equals that of ern-batch.exe over a copy of it.
window() {
  local display_dir=$1 program=$2 batch=$3 work
  DISPLAY=$(cat "$display_dir/display")
  export DISPLAY
  work=$(mktemp -d)
  # Long enough (some 25,000 log lines) for an Enter pressed while it works.
  python3 "$root/scripts/gen-workfolder.py" "$work/window" --exchanges 30 --reports 6 --size 8 \
    --dates 5 >/dev/null
  cp -r "$work/window" "$work/batch"
  (cd "$work/batch" && "$wine" "$batch" >"$work/batch.log")
  local title="ЭРН - Обработка отчетов ВЕЛТ" status=0 box
  # In the background without the test's output, which ctest reads to its end.
  (cd "$work/window" && window_start "$program" && wait "$window_pid") >/dev/null 2>&1 &
  window_pid=$!
  {
    window_shown "$title" 120 >/dev/null &&
      box=$(press_until_run "$work/window" 180) &&
      xdotool key Return &&
      window_gone "$box" 60 &&
      xdotool key alt+F4 &&
      window_wait 60
  } || status=$?
  if [ "$status" -ne 0 ]; then
    echo "ern.exe: the run did not go as a user's would" >&2
    "$wineserver" -k 2>/dev/null || true  # the window left standing
    return 1
  fi
  if ! diff -r "$work/window" "$work/batch" >"$work/diff.txt"; then
    echo "ern.exe and ern-batch.exe left different folders:" >&2
    head -20 "$work/diff.txt" >&2
    return 1
  fi
  echo "the same $(find "$work/window/ОТЧЕТЫ/Новые" -type f | wc -l) output files" \
    "and $(find "$work/window/ОТЧЕТЫ/Старые" -type f | wc -l) archived reports"
  rm -rf "$work"
}

case "${1:-}" in
  start | stop | xvfb-start | xvfb-stop | programs | sample | nul | window) "$@" ;;
  *)
    echo "usage: wine_check.sh start|stop|xvfb-start|xvfb-stop|programs|sample|nul|window ..." >&2
    exit 2
    ;;
esac

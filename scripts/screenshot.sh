#!/usr/bin/env bash
# Screenshots of the window ern for developers (not part of the test suite).
#
#   scripts/screenshot.sh [OUT]     PNG files into OUT (default /tmp/ern-screenshots)
#
# Builds ern (build/app unless ERN_BUILD names another build folder), starts it under Xvfb in a
# copy of sample/ (or of a tiny working folder where sample/ is missing) and takes:
#   1-ready.png        the window as it opens
#   2-done-box.png     the screen with the completion box of a run (Enter on the mode group)
#   3-done.png         the window after the box is closed
#   4-error-box.png    a second start whose run fails (the archive already holds the report)
#   5-failed.png       the window after the error box is closed
#   6-start-error.png  a start whose exchange discovery fails (a passport whose reading fails
#                      after it opened: a link to /proc/self/mem): the error box before the window
#   7-start-ready.png  the window that opens after it
#   8-run-restored.png a window hidden and shown again (as minimised and restored) while a long
#                      run works, grabbed during the run: drawn, not black
#   9-enter-in-run.png the screen after that run, with Enter pressed twice while it worked: the
#                      completion box still stands (the script fails where it is gone)
#  10-context-menu.png the log's context menu, a word of the log selected by a double click
#  11-log-wheel-3.png  the log after a run whose first report has a name longer than the log is
#  12-log-wheel-4.png  wide, scrolled from its top by 3 and 4 notches of the wheel (3 rows each):
#                      the name's rows one after the other, none skipped
#  13-folder-dialog.png a start outside any working folder (as the menu starts it in the home
#                      folder): the folder dialog as it opens; a working folder is typed into it
#  14-chosen-ready.png the window that opens there; a second start outside goes there at once
#  15-folder-error.png a start with a folder that does not exist: the error box, status 2
# The settings that remember the folder are the scratch folder's own (XDG_CONFIG_HOME).
# There is no window manager under Xvfb, so the pictures show client areas without a title bar.
# With QT_SCALE_FACTOR set (1.5, 2: a display of 144 or 192 dots per inch) the window is drawn at
# that scale, on a screen as much larger.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-/tmp/ern-screenshots}
build=$(realpath -m "${ERN_BUILD:-$repo/build/app}")

missing=()
command -v xvfb-run >/dev/null || missing+=(xvfb xauth)
command -v xwd >/dev/null || missing+=(x11-apps)
command -v xdotool >/dev/null || missing+=(xdotool)
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ -f "$build/CMakeCache.txt" ] || cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target ern -j "${ERN_JOBS:-$(nproc)}" >/dev/null
ern=$build/app/ern

mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A working folder: the sample, or one exchange and one report.
make_folder() {
  local dir=$1
  if [ -d "$repo/sample" ]; then
    cp -r "$repo/sample" "$dir"
  else
    mkdir -p "$dir/Северная" "$dir/ОТЧЕТЫ"
    printf 'Site=Северная\r\nCell=100\r\nNumber1=31150\r\n' | iconv -f utf-8 -t cp1251 \
      >"$dir/Северная/pasport.dat"
    printf '01.03.2024 10:15:00 31150 31150 2345678  00:03:12  local    1.20\r\n' \
      >"$dir/ОТЧЕТЫ/a.rpt"
  fi
}
make_folder "$scratch/done"
make_folder "$scratch/failed"
# The second folder fails at its first report: the archive already holds a file of that name.
mkdir -p "$scratch/failed/ОТЧЕТЫ/Старые"
first=$(cd "$scratch/failed/ОТЧЕТЫ" && ls -1 -- *.rpt | head -1)
cp "$scratch/failed/ОТЧЕТЫ/$first" "$scratch/failed/ОТЧЕТЫ/Старые/$first"

# The third folder: an exchange whose passport opens but cannot be read.
mkdir -p "$scratch/start-error/Северная"
ln -s /proc/self/mem "$scratch/start-error/Северная/pasport.dat"

# The fourth: the sample with one report, whose name wraps in the log.
make_folder "$scratch/wrapped"
first=$(cd "$scratch/wrapped/ОТЧЕТЫ" && ls -1 -- *.rpt | head -1)
mv "$scratch/wrapped/ОТЧЕТЫ/$first" "$scratch/wrapped/long"
rm -f "$scratch/wrapped/ОТЧЕТЫ/"*.rpt
mv "$scratch/wrapped/long" \
  "$scratch/wrapped/ОТЧЕТЫ/отчет_за_первую_половину_марта_2024_года_по_всем_станциям_района.rpt"

# The fifth: a run of some seconds (20 MiB in 20 reports over 400 dates: thousands of keys).
python3 "$repo/scripts/gen-workfolder.py" "$scratch/long" --size 20 --reports 20 --dates 400 \
  --report-dates 400 --seed 3 >/dev/null
# A home folder that holds nothing of the system, and the working folder chosen from there.
mkdir -p "$scratch/home/Документы" "$scratch/config"
make_folder "$scratch/chosen"
export XDG_CONFIG_HOME=$scratch/config

scale=${QT_SCALE_FACTOR:-1}
screen=$(awk -v s="$scale" 'BEGIN {printf "%dx%d", 640 * s, 480 * s}')
# The exit button's middle, and a word in the log's first row, in the window's pixels.
exit_at=$(awk -v s="$scale" 'BEGIN {printf "%d %d", 220 * s, 156 * s}')
log_at=$(awk -v s="$scale" 'BEGIN {printf "%d %d", 30 * s, 96 * s}')
export ERN_BIN=$ern ERN_SCRATCH=$scratch ERN_EXIT_AT=$exit_at ERN_LOG_AT=$log_at
xvfb-run -a -s "-screen 0 ${screen}x24" bash -euo pipefail -c '
  title="^ЭРН - Обработка отчетов ВЕЛТ$"
  settle() { sleep 0.7; }
  # The first visible window named $1 other than $2, once there is one (within $3 tenths of a
  # second, default 100).
  window_other_than() {
    local w
    for _ in $(seq "${3:-100}"); do
      w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vx "${2:-none}" | head -1 || true)
      [ -n "$w" ] && { echo "$w"; return; }
      sleep 0.1
    done
    echo "screenshot.sh: no window $1" >&2; exit 1
  }
  # A box is grabbed on its own as well: the screen grab does not always show its contents. The
  # two are put together below.
  shoot_box() { settle; xwd -silent -root >"$ERN_SCRATCH/$1.xwd"; xwd -silent -id "$2" >"$ERN_SCRATCH/$1.over.xwd"; }

  cd "$ERN_SCRATCH/done"
  "$ERN_BIN" & pid=$!
  win=$(window_other_than "$title")
  settle; xwd -silent -id "$win" >"$ERN_SCRATCH/1-ready.xwd"
  xdotool key Return    # the focus is on the mode group: Enter presses the processing button
  shoot_box 2-done-box "$(window_other_than "^ЭРН$")"
  xdotool key Return    # OK
  settle; xwd -silent -id "$win" >"$ERN_SCRATCH/3-done.xwd"
  # The log: a word selected, then the right button on it.
  xdotool mousemove --window "$win" $ERN_LOG_AT click --repeat 2 --delay 80 1
  sleep 0.5; xdotool click 3
  settle; xwd -silent -root >"$ERN_SCRATCH/10-context-menu.xwd"
  xdotool key Escape
  # The exit button, with the mouse: the program ends with exit code 0.
  xdotool mousemove --window "$win" $ERN_EXIT_AT click 1
  rc=0; wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || { echo "screenshot.sh: ern ended with exit code $rc" >&2; exit 1; }

  cd "$ERN_SCRATCH/failed"
  "$ERN_BIN" & pid=$!
  win=$(window_other_than "$title")
  settle; xdotool key Return
  shoot_box 4-error-box "$(window_other_than "$title" "$win")"
  xdotool key Return
  settle; xwd -silent -id "$win" >"$ERN_SCRATCH/5-failed.xwd"
  kill "$pid"; wait "$pid" 2>/dev/null || true

  cd "$ERN_SCRATCH/start-error"
  "$ERN_BIN" & pid=$!
  shoot_box 6-start-error "$(window_other_than "$title")"
  xdotool key Return
  settle; win=$(window_other_than "$title")
  settle; xwd -silent -id "$win" >"$ERN_SCRATCH/7-start-ready.xwd"
  kill "$pid"; wait "$pid" 2>/dev/null || true

  # The wheel over the log, from its top.
  cd "$ERN_SCRATCH/wrapped"
  "$ERN_BIN" & pid=$!
  win=$(window_other_than "$title")
  settle; xdotool key Return
  window_other_than "^ЭРН$" >/dev/null
  settle; xdotool key Return
  settle; xdotool mousemove --window "$win" $ERN_LOG_AT click 1 key ctrl+Home
  for notch in 1 2 3 4; do
    xdotool click 5
    sleep 0.3
    [ "$notch" -lt 3 ] || xwd -silent -id "$win" >"$ERN_SCRATCH/1$((notch - 2))-log-wheel-$notch.xwd"
  done
  kill "$pid"; wait "$pid" 2>/dev/null || true

  # A long run: the window goes away and comes back while it works (there is no window manager
  # to minimise it: unmapped and mapped again, the window system keeps none of its pixels), and
  # Enter is pressed twice meanwhile.
  cd "$ERN_SCRATCH/long"
  "$ERN_BIN" & pid=$!
  win=$(window_other_than "$title")
  settle; xdotool key Return
  sleep 1
  xdotool windowunmap --sync "$win"
  sleep 0.3
  xdotool windowmap --sync "$win"
  sleep 0.5
  xwd -silent -id "$win" >"$ERN_SCRATCH/8-run-restored.xwd"
  xdotool search --onlyvisible --name "^ЭРН$" >/dev/null 2>&1 &&
    { echo "screenshot.sh: the run was over before the window came back; take a longer one" >&2; exit 1; }
  xdotool key Return; sleep 0.2; xdotool key Return
  box=$(window_other_than "^ЭРН$" none 600)
  sleep 1.5
  xdotool search --onlyvisible --name "^ЭРН$" >/dev/null 2>&1 ||
    { echo "screenshot.sh: the completion box closed by itself (an Enter pressed during the run?)" >&2; exit 1; }
  shoot_box 9-enter-in-run "$box"
  xdotool key Return
  settle; xdotool mousemove --window "$win" $ERN_EXIT_AT click 1
  rc=0; wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || { echo "screenshot.sh: ern ended with exit code $rc" >&2; exit 1; }

  cd "$ERN_SCRATCH/home"
  "$ERN_BIN" & pid=$!
  dialog=$(window_other_than "^Выберите рабочую папку ЭРН$")
  shoot_box 13-folder-dialog "$dialog"
  xdotool type --delay 20 "$ERN_SCRATCH/chosen"
  settle; xdotool key Return
  win=$(window_other_than "$title")
  settle; xwd -silent -id "$win" >"$ERN_SCRATCH/14-chosen-ready.xwd"
  [ -d "$ERN_SCRATCH/chosen/ОТЧЕТЫ/Старые" ] || { echo "screenshot.sh: not in the folder chosen" >&2; exit 1; }
  kill "$pid"; wait "$pid" 2>/dev/null || true
  grep -q "^WorkFolder=$ERN_SCRATCH/chosen\$" "$XDG_CONFIG_HOME/ern/ern.conf" ||
    { echo "screenshot.sh: the folder chosen is not remembered" >&2; exit 1; }
  "$ERN_BIN" & pid=$!
  window_other_than "$title" >/dev/null
  if xdotool search --onlyvisible --name "^Выберите рабочую папку ЭРН$" >/dev/null 2>&1; then
    echo "screenshot.sh: the second start asked again" >&2; exit 1
  fi
  kill "$pid"; wait "$pid" 2>/dev/null || true

  "$ERN_BIN" "$ERN_SCRATCH/нет такой папки" & pid=$!
  shoot_box 15-folder-error "$(window_other_than "$title")"
  xdotool key Return
  rc=0; wait "$pid" || rc=$?
  [ "$rc" -eq 2 ] || { echo "screenshot.sh: ern with a missing folder ended with $rc" >&2; exit 1; }
'

# XWD to PNG; NAME.over.xwd is laid over NAME.xwd at its place on the screen.
python3 "$repo/scripts/xwd-to-png.py" "$scratch" "$out"

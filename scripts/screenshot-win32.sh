#!/usr/bin/env bash
# Screenshots of the window ern.exe under Wine, for developers (not part of the test suite).
#
#   scripts/screenshot-win32.sh [OUT] [--setup SETUP.exe]
#                                         PNG files into OUT (default /tmp/ern-win32-screenshots)
#
# Builds ern.exe for 32-bit Windows (build/win32, as scripts/test-windows.sh does), starts it under
# Wine in a virtual desktop on Xvfb (Wine draws the title bar there) in copies of sample/, and takes:
#   1-ready.png         the window as it opens
#   2-done-box.png      the completion box of a run (Enter on the mode group)
#   3-done.png          the window after the box is closed with Enter
#   4-error-box.png     a second folder whose run fails (the archive already holds the report)
#   5-failed.png        the window after the error box is closed
#   6-ready-144dpi.png  the window at 144 dots per inch (a Wine prefix set to 144)
#   7-done-box-144dpi.png, 8-done-144dpi.png   its run
#   9-folder-dialog.png a start outside any working folder: the shell's folder picker as it opens;
#                       a working folder is typed into it
#   10-chosen-ready.png the window that opens there; a second start outside goes there at once
#   11-folder-error.png a start with a folder that does not exist: the error box
# With --setup, also the pages of the Windows installer (scripts/package.sh writes it into dist/),
# run under 32-bit Wine in a prefix of its own (build/setup-shots-wine, made anew) and left at the
# end by its finish page: 12-setup-welcome.png, 13-setup-folder.png (the installation folder),
# 14-setup-work-folder.png, 15-setup-work-browse.png (its Browse dialog), 16-setup-finish.png.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
out=/tmp/ern-win32-screenshots
setup=
while [ $# -gt 0 ]; do
  case $1 in
    --setup) setup=$(realpath "$2"); shift 2 ;;
    *) out=$1; shift ;;
  esac
done
build=$repo/build/win32

"$repo/scripts/install-deps.sh" --windows
source "$repo/scripts/wine-env.sh"

[ -f "$build/CMakeCache.txt" ] ||
  cmake --no-warn-unused-cli -S "$repo" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target ern -j "${ERN_JOBS:-$(nproc)}" >/dev/null
ern=$build/win32/ern.exe

mkdir -p "$out"
scratch=$(mktemp -d)
cleanup() {
  wine_stop
  [ -z "${xvfb_pid:-}" ] || display_stop
  rm -rf "$scratch"
}
trap cleanup EXIT

cp -r "$repo/sample" "$scratch/done"
cp -r "$repo/sample" "$scratch/failed"
cp -r "$repo/sample" "$scratch/done-144"
cp -r "$repo/sample" "$scratch/chosen"
mkdir -p "$scratch/home/Документы"
# The second folder fails at its first report: the archive already holds another report of that
# name. (A copy of the report itself would not do: the run takes the archive's copy of its very
# bytes for that report archived by a move cut half-way, and goes on.)
mkdir -p "$scratch/failed/ОТЧЕТЫ/Старые"
first=$(cd "$scratch/failed/ОТЧЕТЫ" && ls -1 -- *.rpt | head -1)
printf 'archived before\r\n' >"$scratch/failed/ОТЧЕТЫ/Старые/$first"

title="ЭРН - Обработка отчетов ВЕЛТ"
settle() { sleep 1; }
shoot() { xwd -silent -root >"$scratch/$1.xwd"; }

# One run of the window in folder $1: the pictures $2 (ready), $3 (the box titled $5, which is
# grabbed on its own as well: the grab of the screen does not always show its contents), $4 (after
# the box).
run_window() {
  local folder=$1 ready=$2 box_picture=$3 after=$4 box_title=$5 main box
  (cd "$folder" && window_start "$ern" && wait "$window_pid") &
  window_pid=$!
  main=$(window_shown "$title" 60)
  settle
  shoot "$ready"
  xdotool key Return
  box=$(window_shown "$box_title" 60 "$main")
  settle
  shoot "$box_picture"
  xwd -silent -id "$box" >"$scratch/$box_picture.over.xwd"
  xdotool key Return
  window_gone "$box" 30
  settle
  shoot "$after"
  xdotool key alt+F4
  window_wait 30 || true
}

display_start 640x480
wine_use 32 "$build/wine-desktop"
wine_prefix x11
run_window "$scratch/done" 1-ready 2-done-box 3-done "ЭРН"
run_window "$scratch/failed" failed-ready 4-error-box 5-failed "$title"
rm -f "$scratch/failed-ready.xwd"

# Outside a working folder, with nothing remembered: the picker, a folder typed into it, the window
# there; then a second start that goes there at once, and a start with a folder that is missing.
"$wine" reg delete 'HKCU\Software\ERN' /f >/dev/null 2>&1 || true
picker_title="Выберите рабочую папку ЭРН"
(cd "$scratch/home" && window_start "$ern" && wait "$window_pid") &
window_pid=$!
picker=$(window_shown "$picker_title" 60)
settle
shoot 9-folder-dialog
xwd -silent -id "$picker" >"$scratch/9-folder-dialog.over.xwd"
# Keys go to the X window under the pointer: the desktop.
xdotool mousemove 1 1 && sleep 0.5
xdotool type --delay 20 "Z:$(printf '%s' "$scratch/chosen" | tr / '\\')"
xdotool key Return
window_gone "$picker" 30
window_shown "$title" 60 >/dev/null
settle
shoot 10-chosen-ready
[ -d "$scratch/chosen/ОТЧЕТЫ/Старые" ] || { echo "screenshot-win32.sh: not in the folder chosen" >&2; exit 1; }
xdotool key alt+F4
window_wait 30 || true
(cd "$scratch/home" && window_start "$ern" && wait "$window_pid") &
window_pid=$!
window_shown "$title" 60 >/dev/null
if xdotool search --onlyvisible --name "^$picker_title\$" >/dev/null 2>&1; then
  echo "screenshot-win32.sh: the second start asked again" >&2; exit 1
fi
xdotool key alt+F4
window_wait 30 || true
(cd "$scratch/home" && window_start "$ern" 'C:\нет такой папки' && wait "$window_pid") &
window_pid=$!
box=$(window_shown "$title" 60)
settle
shoot 11-folder-error
xwd -silent -id "$box" >"$scratch/11-folder-error.over.xwd"
xdotool key Return
window_wait 30 || true

wine_use 32 "$build/wine-desktop-144"
wine_prefix x11 144
run_window "$scratch/done-144" 6-ready-144dpi 7-done-box-144dpi 8-done-144dpi "ЭРН"

# The installer's pages, a key at a time as a user goes through them (Enter is "Next"), in two
# runs: the first ends in the working folder's Browse dialog (Tab, then Space), and is ended with
# it; the second installs and ends on the finish page.
shoot_setup() {
  local window=$1 picture=$2
  settle
  shoot "$picture"
  xwd -silent -id "$window" >"$scratch/$picture.over.xwd"
}
setup_start() {
  (cd "$scratch" && window_start "$setup" && wait "$window_pid") &
  window_pid=$!
  wizard=$(window_shown "$setup_title" 60)
  xdotool mousemove 320 240
}
if [ -n "$setup" ]; then
  wine_use 32 "$repo/build/setup-shots-wine"
  rm -rf "$WINEPREFIX"
  wine_prefix x11
  setup_title="Установка ЭРН $(sed -n 's/^project(ern VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")"
  setup_start
  shoot_setup "$wizard" 12-setup-welcome
  xdotool key Return
  shoot_setup "$wizard" 13-setup-folder
  xdotool key Return
  shoot_setup "$wizard" 14-setup-work-folder
  xdotool key Tab space
  browse=$(window_shown "(Обзор папок|Browse for Folder)" 30 "$wizard")
  settle
  shoot 15-setup-work-browse
  xwd -silent -id "$browse" >"$scratch/15-setup-work-browse.over.xwd"
  "$wineserver" -k
  wait "$window_pid" 2>/dev/null || true
  setup_start
  settle
  xdotool key Return
  settle
  xdotool key Return
  settle
  xdotool key Return
  sleep 5  # the installation
  shoot_setup "$wizard" 16-setup-finish
  xdotool key Return
  window_wait 60 || true
fi
display_stop
xvfb_pid=

python3 "$repo/scripts/xwd-to-png.py" "$scratch" "$out"

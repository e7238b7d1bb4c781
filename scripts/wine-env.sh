# Wine for the Windows builds, sourced by tests/wine/wine_check.sh (the Windows builds' tests
# that are no test program, and their fixtures) and scripts/screenshot-win32.sh.
#
#   wine_use ARCH PREFIX       ARCH 32 or 64: sets WINEPREFIX, WINEARCH and $wine (the loader)
#   wine_prefix DRIVER [DPI]   makes the prefix once: DRIVER null (no display: the in-process
#                              window tests) or x11 (a display, Xvfb); DPI 96 unless given
#   wine_stop                  ends the wine servers of every prefix used since
#
# A prefix holds what the window needs of a Windows installation that Wine's own set-up leaves out:
# Windows' Cyrillic "MS Sans Serif" (Wine's sserifer.fon, registered as Windows registers it) and
# Marlett, which draws the title bar's close box. Wine keeps file names and reads arguments in the
# locale's character set: a UTF-8 locale keeps Cyrillic names on a machine without one.

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8
wineserver=/usr/lib/wine/wineserver
wine_fonts=/usr/share/wine/fonts

# Every prefix that wine_prefix has set up in this script; wine_stop ends their servers.
wine_prefixes=()
wine_stop() {
  local prefix
  for prefix in "${wine_prefixes[@]}"; do
    WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
  done
}

wine_use() {
  local arch=$1 prefix=$2
  export WINEPREFIX=$prefix
  if [ "$arch" = 32 ]; then
    export WINEARCH=win32
    wine=/usr/lib/wine/wine
  else
    export WINEARCH=win64
    wine=/usr/lib/wine/wine64
  fi
}

wine_prefix() {
  local driver=$1 dpi=${2:-96}
  wine_prefixes+=("$WINEPREFIX")
  local stamp="$WINEPREFIX/.ern-prefix"
  local want="driver=$driver dpi=$dpi fonts=sserifer,marlett"
  if [ -f "$WINEPREFIX/system.reg" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$want" ]; then
    return 0
  fi
  rm -rf "$WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  (unset DISPLAY WAYLAND_DISPLAY; "$wine" wineboot --init </dev/null >/dev/null 2>&1) || true
  "$wineserver" -w
  [ -f "$WINEPREFIX/system.reg" ] || {
    echo "wineboot did not set up $WINEPREFIX" >&2
    return 1
  }
  cp "$wine_fonts/sserifer.fon" "$wine_fonts/marlett.ttf" "$WINEPREFIX/drive_c/windows/Fonts/"
  local fonts='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
  "$wine" reg add "$fonts" /v 'MS Sans Serif 8,10,12,14,18,24' /d sserifer.fon /f >/dev/null
  "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$driver" /f >/dev/null
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  "$wineserver" -w
  echo "$want" >"$stamp"
}

# A display of its own for windows under Wine: Xvfb on a free display number (of the size $1,
# default 1024x768), DISPLAY set; display_stop ends it.
display_start() {
  local number_file
  display_size=${1:-1024x768}
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${display_size}x24" -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  local _
  for _ in $(seq 200); do
    [ -s "$number_file" ] && break
    sleep 0.05
  done
  [ -s "$number_file" ] || {
    echo "Xvfb did not start" >&2
    return 1
  }
  export DISPLAY=":$(head -1 "$number_file")"
  rm -f "$number_file"
}

display_stop() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  unset DISPLAY
}

# The X window of a Wine window titled exactly $1 (other than the window $3), once it shows; gives
# up after $2 seconds.
window_shown() {
  local title=$1 seconds=${2:-30} other=${3:-none} window _
  for _ in $(seq $((seconds * 10))); do
    window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | grep -vx "$other" |
      head -1 || true)
    if [ -n "$window" ]; then
      echo "$window"
      return 0
    fi
    sleep 0.1
  done
  echo "no window \"$title\" after $seconds s" >&2
  return 1
}

# Waits until the X window $1 (of window_shown) no longer shows; gives up after $2 seconds.
window_gone() {
  local window=$1 seconds=${2:-30} _
  for _ in $(seq $((seconds * 10))); do
    xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$window" || return 0
    sleep 0.1
  done
  echo "window $window still there after $seconds s" >&2
  return 1
}

# Starts a window program under Wine in a virtual desktop of the display's size (Wine draws the
# title bars and takes the keys there, without a window manager: keys go to the X window under the
# pointer, which the desktop covers), in the current directory; its process id in $window_pid.
window_start() {
  "$wine" explorer "/desktop=ern,${display_size:-1024x768}" "$@" </dev/null >/dev/null 2>&1 &
  window_pid=$!
}

# Waits for the program of window_start to end (at most $1 seconds) and gives its exit status.
window_wait() {
  local seconds=${1:-30} _
  for _ in $(seq $((seconds * 10))); do
    if ! kill -0 "$window_pid" 2>/dev/null; then
      wait "$window_pid"
      return $?
    fi
    sleep 0.1
  done
  echo "the window program did not end after $seconds s" >&2
  kill "$window_pid" 2>/dev/null || true
  return 1
}

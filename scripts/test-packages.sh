#!/usr/bin/env bash
# Checks the packages that scripts/package.sh wrote into dist/, as a user meets them:
#  - the .deb: its files (dpkg-deb -c), its computed library dependencies, its changelog's version,
#    lintian (no error and no warning); then, where this runs as root or with sudo, it is installed
#    with apt-get, /usr/bin/ern-batch --version and a run over a generated working folder, the
#    window started on Qt's offscreen platform, and the package purged with nothing left; and, as
#    root, the same on a fresh minimal Debian (debootstrap; skipped where no mirror answers);
#  - the Windows installer under Wine (a prefix of its own, build/package-wine): installed with
#    /S, the programs, the uninstaller, the entry in the list of installed programs, the version
#    resource, the installed ern-batch.exe over a copy of sample/, ern.exe and its Start-menu
#    shortcut, which opens the window in the working folder (under Xvfb); the uninstaller with /S leaving nothing but the working folder in use (its
#    own copy in the temporary folder goes at Wine's next start, which is checked too); the entry
#    names its publisher, and a working folder that the installer makes holds ОТЧЕТЫ; a second
#    installation into a working folder two folders deep given by /WORKFOLDER=, whose uninstaller
#    takes both folders away while they are empty;
#  - the zip: the programs in a folder of their own.
#   scripts/test-packages.sh      (after scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh --package

version=$(sed -n 's/^project(ern VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=$(ls dist/ern_"$version"-*_amd64.deb 2>/dev/null || true)
setup=dist/ern-$version-win32-setup.exe
zip=dist/ern-$version-win32.zip
for package in "$deb" "$setup" "$zip"; do
  if [ ! -f "$package" ]; then
    echo "test-packages.sh: dist/ lacks the packages of $version: run scripts/package.sh first" >&2
    exit 1
  fi
done
work=$(mktemp -d)
cleanup=()
trap 'for c in "${cleanup[@]}"; do eval "$c" || true; done; rm -rf --one-file-system "$work"' EXIT

fail() {
  echo "test-packages.sh: $*" >&2
  exit 1
}

echo "== $deb: contents"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort > "$work/deb-files"
cat > "$work/deb-expected" <<'EOF'
./usr/bin/ern
./usr/bin/ern-batch
./usr/lib/systemd/system/ern-watch@.service
./usr/share/applications/ern.desktop
./usr/share/doc/ern/changelog.Debian.gz
./usr/share/doc/ern/copyright
./usr/share/icons/hicolor/64x64/apps/ern.png
./usr/share/lintian/overrides/ern
./usr/share/man/man1/ern-batch.1.gz
./usr/share/man/man1/ern.1.gz
EOF
diff -u "$work/deb-expected" "$work/deb-files" || fail "the .deb does not hold the expected files"
depends=$(dpkg-deb -f "$deb" Depends)
echo "  Depends: $depends"
for library in libc6 libstdc++6 libqt6widgets6 qt6-qpa-plugins adduser; do
  [[ ", $depends," == *", $library"[\ ,]* ]] || fail "Depends lacks $library"
done
changelog_version=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/ern/changelog.Debian.gz |
  gzip -d | sed -n '1s/^ern (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$(dpkg-deb -f "$deb" Version)" ] ||
  fail "the changelog's version $changelog_version is not the package's $(dpkg-deb -f "$deb" Version)"

echo "== $deb: lintian"
status=0
lintian --fail-on error,warning "$deb" > "$work/lintian.txt" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.txt" || true
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings"
echo "  no error, no warning"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if sudo -n true 2>/dev/null; then
    sudo_cmd=(sudo)
  else
    sudo_cmd=(none)
  fi
fi
if [ "${sudo_cmd[0]:-}" = none ]; then
  echo "== $deb: install and purge SKIPPED (neither root nor sudo without a password)"
elif dpkg-query -W -f='${Status}' ern 2>/dev/null | grep -q 'install ok installed'; then
  fail "a package ern is installed already: purge it first (apt-get purge ern)"
else
  echo "== $deb: apt-get install, a run, apt-get purge"
  apt_get=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -qq
    -o DPkg::Lock::Timeout=600)
  cleanup+=("${apt_get[*]} purge ern >/dev/null 2>&1")
  "${apt_get[@]}" install "$root/$deb" >/dev/null 2>"$work/apt.err" ||
    { cat "$work/apt.err" >&2; fail "apt-get install failed"; }
  dpkg -L ern | sort > "$work/installed"
  [ "$(/usr/bin/ern-batch --version)" = "ern-batch $version" ] || fail "ern-batch --version"
  echo "  $(/usr/bin/ern-batch --version)"

  python3 scripts/gen-workfolder.py "$work/folder" --size 2 --reports 4 --exchanges 20 \
    --dates 3 --seed 7 > "$work/folder.info"
  lines=$(sed -n 's/^record_lines=//p' "$work/folder.info")
  bytes=$(sed -n 's/^record_bytes=//p' "$work/folder.info")
  (cd "$work" && /usr/bin/ern-batch --mode both folder > log.txt 2> err.txt) ||
    { cat "$work/err.txt" >&2; fail "/usr/bin/ern-batch failed"; }
  out_lines=$(cat "$work/folder/ОТЧЕТЫ/Новые"/*.rpt | wc -l)
  out_bytes=$(cat "$work/folder/ОТЧЕТЫ/Новые"/*.rpt | wc -c)
  pending=$(find "$work/folder/ОТЧЕТЫ" -maxdepth 1 -name '*.rpt' | wc -l)
  archived=$(find "$work/folder/ОТЧЕТЫ/Старые" -name '*.rpt' | wc -l)
  if [ "$out_lines" -ne "$lines" ] || [ "$out_bytes" -ne "$bytes" ] || [ "$pending" -ne 0 ] ||
    [ "$archived" -ne 4 ] || [ -s "$work/err.txt" ] ||
    ! grep -qx "Обработано файлов отчетов: 4" "$work/log.txt"; then
    fail "/usr/bin/ern-batch: $out_lines of $lines record lines, $pending pending, $archived archived"
  fi
  echo "  /usr/bin/ern-batch sorted $lines record lines of 4 reports into" \
    "$(find "$work/folder/ОТЧЕТЫ/Новые" -type f | wc -l) output files"

  # The service's unit as systemd reads it (its program and manual page installed), and the
  # system user it runs as, made by the package.
  systemd-analyze verify /usr/lib/systemd/system/ern-watch@.service > "$work/verify.txt" 2>&1 ||
    { cat "$work/verify.txt" >&2; fail "systemd-analyze verify ern-watch@.service"; }
  [ -z "$(grep -v '^$' "$work/verify.txt")" ] || { cat "$work/verify.txt" >&2; fail "systemd-analyze verify says more"; }
  getent passwd ern >/dev/null || fail "the package made no system user ern"
  echo "  ern-watch@.service passes systemd-analyze verify; the system user ern is there"

  # The window opens with what the package brought (the Qt platform plugins among it) and stays
  # open until it is ended.
  mkdir "$work/window"
  status=0
  (cd "$work/window" && QT_QPA_PLATFORM=offscreen timeout 3 /usr/bin/ern > "$work/ern.log" 2>&1) ||
    status=$?
  [ "$status" -eq 124 ] || { cat "$work/ern.log" >&2; fail "/usr/bin/ern ended with $status"; }
  echo "  /usr/bin/ern opens and runs"

  "${apt_get[@]}" purge ern >/dev/null
  cleanup=()
  state=$(dpkg-query -W -f='${db:Status-Status}' ern 2>/dev/null || true)
  [ -z "$state" ] || [ "$state" = not-installed ] || fail "ern is $state after the purge"
  left=$(while read -r path; do [ "$path" = /. ] || [ ! -e "$path" ] || [ -d "$path" ] || echo "$path"; done < "$work/installed")
  [ -z "$left" ] || fail "left after the purge: $left"
  [ ! -e /usr/share/doc/ern ] || fail "left after the purge: /usr/share/doc/ern"
  echo "  purged: none of its files is left"
fi

echo "== $deb on a fresh Debian (a minimal system made by debootstrap)"
# The dependencies that dpkg-shlibdeps computed are all that a fresh system needs: apt-get
# installs the package without its recommendations into a minimal Debian of this machine's
# release, where ern-batch sorts a working folder and the window opens.
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
mirror=$(sed -n 's/^URIs: *\(http[^ ]*debian\)\/*$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
[ -n "$mirror" ] || mirror=$(sed -n 's/^deb \(http[^ ]*debian\)\/* .*/\1/p' /etc/apt/sources.list 2>/dev/null | head -n 1)
fresh=$work/fresh
if [ "$(id -u)" -ne 0 ]; then
  echo "  SKIPPED: debootstrap and chroot need root"
elif ! debootstrap --variant=minbase "$release" "$fresh" "${mirror:-http://deb.debian.org/debian}" \
  > "$work/debootstrap.log" 2>&1; then
  tail -n 5 "$work/debootstrap.log"
  echo "  SKIPPED: debootstrap could not make a $release system (is the Debian mirror reachable?)"
else
  cp /etc/resolv.conf "$fresh/etc/resolv.conf"
  cp "$deb" "$fresh/root/"
  cp -r sample "$fresh/root/folder"
  mount -t proc proc "$fresh/proc"
  cleanup+=("umount '$fresh/proc'")
  chroot "$fresh" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive bash -c '
    set -e
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "/root/$1" > /root/apt.log 2>&1 ||
      { cat /root/apt.log; exit 1; }
    ern-batch --version
    cd /root/folder
    ern-batch --mode both > log.txt
    grep -x "Обработано файлов отчетов: 3" log.txt
    status=0
    QT_QPA_PLATFORM=offscreen timeout 3 ern > ern.log 2>&1 || status=$?
    [ "$status" -eq 124 ] || { cat ern.log; echo "ern ended with $status"; exit 1; }
    apt-get purge -y -qq ern > /dev/null 2>&1
    ! ls /usr/bin/ern /usr/bin/ern-batch 2>/dev/null' sh "$(basename "$deb")" > "$work/fresh.log" 2>&1 ||
    { cat "$work/fresh.log" >&2; fail "the package on a fresh $release system"; }
  umount "$fresh/proc"
  cleanup=("${cleanup[@]:0:${#cleanup[@]}-1}")
  echo "  installed with its dependencies alone, $(head -n 1 "$work/fresh.log"), sample/ sorted,"
  echo "  the window opened, purged"
fi

echo "== $zip"
unzip -Z1 "$zip" | sort > "$work/zip-files"
{
  echo "ern-$version-win32/"
  echo "ern-$version-win32/ern.exe"
  echo "ern-$version-win32/ern-batch.exe"
} | sort > "$work/zip-expected"
diff -u "$work/zip-expected" "$work/zip-files" || fail "the zip does not hold the expected files"
echo "  $(tr '\n' ' ' < "$work/zip-files")"

echo "== $setup under Wine"
export WINEPREFIX="$root/build/package-wine"
export WINEDEBUG=-all
export WINEARCH=win64
# Wine's own .NET and HTML helpers are not needed; its menu builder would put the shortcut into
# this machine's own menus.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LC_ALL=C.UTF-8  # Cyrillic names (see scripts/wine-env.sh)
unset DISPLAY WAYLAND_DISPLAY
[ -x /usr/lib/wine/wine ] || fail "the 32-bit Wine is missing (scripts/install-deps.sh --package)"
wineserver=/usr/lib/wine/wineserver
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ERN'
drive=$WINEPREFIX/drive_c
programs="$drive/Program Files (x86)/ERN"
batch='C:\Program Files (x86)\ERN\ern-batch.exe'
uninstaller='C:\Program Files (x86)\ERN\uninstall.exe'
shortcut_name='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\ЭРН.lnk'
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/ЭРН.lnk"
default_folder="$drive/users/Public/Documents/ЭРН"
# A prefix made once and reused; one that a failed run left with ЭРН installed is made anew.
if [ -e "$programs" ] || [ -e "$default_folder" ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
  rm -rf "$WINEPREFIX"
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
  "$wineserver" -w
fi
cleanup+=("$wineserver -k 2>/dev/null")
snapshot() { (cd "$drive" && find . -path ./windows -prune -o -print | sort); }
service_key='HKLM\System\CurrentControlSet\Services\ern-watch'
service_state() { wine sc query ern-watch 2>/dev/null | sed -n 's/^ *STATE *: *[0-9]* *//p' | tr -d '\r '; }
wait_service() {  # STATE SECONDS
  for _ in $(seq $(($2 * 10))); do
    [ "$(service_state)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "the service ern-watch is not $1 after $2 s (it is: $(service_state))"
}
wait_file() {  # PATH SECONDS
  for _ in $(seq $(($2 * 10))); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  fail "no $1 after $2 s"
}
watch_service() {
  local folder="$drive/Служба ЭРН" keeper
  cp -r sample "$folder"
  local pending
  pending=$(find "$folder/ОТЧЕТЫ" -maxdepth 1 -type f -iname '*.rpt' -printf '%f\n' | sort)
  # Wine ends its services once no other Windows program runs: one keeps them company meanwhile.
  wine ping -n 3600 127.0.0.1 >/dev/null 2>&1 &
  keeper=$!
  cleanup+=("kill $keeper")
  wine "$setup" /S /WATCH '/WORKFOLDER=C:\Служба ЭРН' || fail "the installer /S /WATCH ended with $?"
  wait_service RUNNING 60
  # Its entry: the command line, started with Windows, as LocalService.
  wine reg export "$service_key" "$work/service.reg" /y >/dev/null 2>&1 || fail "no key $service_key"
  python3 - "$work/service.reg" <<'PY' || fail "the service's entry is not as the setup makes it"
import re, sys
text = open(sys.argv[1], "rb").read().decode("utf-16")
text = re.sub(r"\\\r?\n\s*", "", text)  # a value continued over lines
values = dict(re.findall(r'^"(\w+)"=(.*?)\r?$', text, re.M))
def value(text):  # a string, written as a string or (expandable) as hex(2) bytes
    if text.startswith("hex(2):"):
        return bytes.fromhex(text[7:].replace(",", "")).decode("utf-16-le").rstrip("\0")
    if text.startswith('"'):
        return re.sub(r"\\(.)", r"\1", text[1:-1])
    return text
want = {"Start": "dword:00000002", "ObjectName": "NT AUTHORITY\\LocalService",
        "ImagePath": '"C:\\Program Files (x86)\\ERN\\ern-batch.exe" --service --mode both '
                     '"C:\\Служба ЭРН"'}
bad = ["%s: %s" % (k, value(values.get(k, ""))) for k, v in want.items()
       if value(values.get(k, "")) != v]
if bad:
    print("\n".join(bad), file=sys.stderr)
    sys.exit(1)
PY
  local name
  for name in $pending; do
    wait_file "$folder/ОТЧЕТЫ/Старые/$name" 60
  done
  cp "$folder/ОТЧЕТЫ/Старые/$(echo "$pending" | head -n 1)" "$folder/приход.tmp"
  mv "$folder/приход.tmp" "$folder/ОТЧЕТЫ/новый.rpt"
  wait_file "$folder/ОТЧЕТЫ/Старые/новый.rpt" 60
  grep -qx -- "----- Обработка новый.rpt" "$folder/ern-watch.log" ||
    { cat "$folder/ern-watch.log" >&2; fail "the service's log lacks the report that came later"; }
  echo "  /WATCH: the service ern-watch runs (auto start, LocalService) and sorted the" \
    "$(echo "$pending" | wc -l) pending reports and one renamed in later; its log: ern-watch.log"
  wine net stop ern-watch >/dev/null 2>&1 || fail "net stop ern-watch"
  wait_service STOPPED 30
  [ ! -e "$folder/ОТЧЕТЫ/.lock" ] || fail "the stopped service left its lock"
  wine net start ern-watch >/dev/null 2>&1 || fail "net start ern-watch"
  wait_service RUNNING 30
  # An installation over the running service: stopped for its program, then started again.
  wine "$setup" /S || fail "the installer over the service ended with $?"
  wait_service RUNNING 60
  cp "$folder/ОТЧЕТЫ/Старые/новый.rpt" "$folder/приход.tmp"
  mv "$folder/приход.tmp" "$folder/ОТЧЕТЫ/еще.rpt"
  wait_file "$folder/ОТЧЕТЫ/Старые/еще.rpt" 60
  echo "  stopped and started by the service manager; an installation over it keeps it running"
  wine "$uninstaller" /S || fail "the uninstaller /S ended with $?"
  kill "$keeper" 2>/dev/null || true
  wait "$keeper" 2>/dev/null || true
  cleanup=("${cleanup[@]:0:${#cleanup[@]}-1}")
  "$wineserver" -w
  ! wine reg query "$service_key" >/dev/null 2>&1 || fail "the uninstaller left the service"
  [ -f "$folder/ern-watch.log" ] || fail "the uninstaller took the service's log away"
  rm -rf "$folder"
  left=$(added '/Temp/~nsu[0-9]*\.tmp(/Un\.exe)?$')
  [ -z "$left" ] || fail "left after the uninstaller: $left"
  echo "  uninstalled: the service is gone, its log stays with the working folder"
}
# What is in the prefix now and was not at the start, beside the uninstaller's own copy in the
# temporary folder, which goes at Windows' next start.
added() {
  snapshot > "$work/now"
  diff "$work/before" "$work/now" | sed -n 's/^> //p' |
    grep -v -E "${1:-^$}" || true
}
snapshot > "$work/before"

wine "$setup" /S || fail "the installer /S ended with $?"
"$wineserver" -w
for file in ern-batch.exe uninstall.exe; do
  [ -f "$programs/$file" ] || fail "not installed: $programs/$file"
done
wine reg export "$key" "$work/key.reg" /reg:32 /y >/dev/null 2>&1 ||
  fail "no entry in the list of installed programs ($key)"
iconv -f UTF-16 -t UTF-8 "$work/key.reg" | tr -d '\r' > "$work/key.txt"
for value in '"DisplayName"="ЭРН"' "\"DisplayVersion\"=\"$version\"" '"Publisher"="ERN maintainers"' \
  '"UninstallString"="\"C:\\Program Files (x86)\\ERN\\uninstall.exe\""'; do
  grep -qxF "$value" "$work/key.txt" || { cat "$work/key.txt" >&2; fail "the entry lacks $value"; }
done
echo "  installed: $(cd "$programs" && ls | tr '\n' ' '); listed as ЭРН $version by ERN maintainers"

# The version resource of the installed program: its ProductVersion.
python3 - "$programs/ern-batch.exe" "$version" <<'PY' || fail "ern-batch.exe: no version resource of $version"
import sys
data = open(sys.argv[1], "rb").read()
key = "ProductVersion".encode("utf-16-le") + b"\0\0"
at = data.find(key)
value = data[at + len(key):].lstrip(b"\0")
sys.exit(0 if at >= 0 and value.startswith(sys.argv[2].encode("utf-16-le") + b"\0\0") else 1)
PY

[ "$(wine "$batch" --version)" = "ern-batch $version" ] || fail "ern-batch.exe --version"
mkdir "$work/wine"
folder="$work/wine/рабочая папка"
cp -r sample "$folder"
pending=$(find "$folder/ОТЧЕТЫ" -maxdepth 1 -type f -iname '*.rpt' | wc -l)
(cd "$work/wine" && wine "$batch" --mode both "рабочая папка" > out.txt 2> err.txt) ||
  { cat "$work/wine/err.txt" >&2; fail "the installed ern-batch.exe failed"; }
left=$(find "$folder/ОТЧЕТЫ" -maxdepth 1 -type f -iname '*.rpt' | wc -l)
archived=$(find "$folder/ОТЧЕТЫ/Старые" -maxdepth 1 -type f -iname '*.rpt' | wc -l)
if [ -s "$work/wine/err.txt" ] || [ "$pending" -eq 0 ] || [ "$left" -ne 0 ] ||
  [ "$archived" -ne "$pending" ] || ! grep -qx "Обработано файлов отчетов: $pending" "$work/wine/out.txt"; then
  cat "$work/wine/out.txt" "$work/wine/err.txt" >&2
  fail "the installed ern-batch.exe: $pending pending, $left left, $archived archived"
fi
echo "  the installed ern-batch.exe sorted the $pending reports of sample/"

[ -f "$programs/ern.exe" ] || fail "not installed: $programs/ern.exe"
[ -f "$shortcut" ] || fail "no Start-menu shortcut $shortcut"
[ -d "$default_folder" ] || fail "the working folder $default_folder was not made"
[ -d "$default_folder/ОТЧЕТЫ" ] || fail "the working folder was made without ОТЧЕТЫ"
# The shortcut, as a user starts it from the Start menu, opens the window in the working folder:
# its start creates ОТЧЕТЫ\Новые and ОТЧЕТЫ\Старые there.
cp -r sample/. "$default_folder/"
xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  wine start "$1" || exit 1
  for _ in $(seq 100); do
    [ -d "$2/ОТЧЕТЫ/Новые" ] && [ -d "$2/ОТЧЕТЫ/Старые" ] && break
    sleep 0.2
  done
  "$3" -k' sh "$shortcut_name" "$default_folder" "$wineserver" || true
[ -d "$default_folder/ОТЧЕТЫ/Новые" ] && [ -d "$default_folder/ОТЧЕТЫ/Старые" ] ||
  fail "the shortcut did not open the window in the working folder $default_folder"
echo "  ern.exe and the Start-menu shortcut ЭРН: the window opens in the working folder"

wine "$uninstaller" /S || fail "the uninstaller /S ended with $?"
"$wineserver" -w  # the uninstaller goes on as its copy in the temporary folder
! wine reg query "$key" /reg:32 >/dev/null 2>&1 || fail "the entry $key is left"
# A working folder that holds something is the user's: it stays as it is.
[ -f "$default_folder/ОТЧЕТЫ/отчет_2024-03-01.rpt" ] ||
  fail "the uninstaller took away the working folder's files"
rm -rf "$default_folder"
left=$(added '/Temp/~nsu[0-9]*\.tmp(/Un\.exe)?$')
[ -z "$left" ] || fail "left after the uninstaller: $left"

# A second installation into a working folder of the user's choice two folders deep, neither of
# them there yet, left empty: the uninstaller takes both away with ОТЧЕТЫ and the rest.
wine "$setup" /S '/WORKFOLDER=C:\Рабочая папка\ЭРН 2024' ||
  fail "the installer /S /WORKFOLDER= ended with $?"
"$wineserver" -w
[ -d "$drive/Рабочая папка/ЭРН 2024/ОТЧЕТЫ" ] ||
  fail "/WORKFOLDER=: the working folder was not made with ОТЧЕТЫ"
[ ! -e "$default_folder" ] || fail "/WORKFOLDER=: the default working folder was made"
wine "$uninstaller" /S || fail "the uninstaller /S ended with $?"
"$wineserver" -w
left=$(added '/Temp/~nsu[0-9]*\.tmp(/Un\.exe)?$')
[ -z "$left" ] || fail "left after the uninstaller: $left"

# The service ern-watch, installed silently with /WATCH over a working folder in use: it sorts
# the pending reports and one that lands later, stops and starts by the service manager, goes on
# after an installation over it, and goes with the uninstaller (its log stays with the folder).
watch_service
/usr/lib/wine/wine64 wineboot -r >/dev/null 2>&1  # Windows' next start
"$wineserver" -w
left=$(added)
[ -z "$left" ] || fail "left after the uninstaller and a restart: $left"
echo "  uninstalled: nothing is left (its copy in the temporary folder went at the restart)"
echo "  the working folder in use kept as it was, an empty one that the installer made taken away"

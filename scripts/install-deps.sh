#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need; installs nothing that
# is there already. Needs root (or sudo) only where something is missing.
#   scripts/install-deps.sh            the Linux build, its tests, the window and the fuzz targets
#                                      (clang 16 with libFuzzer: scripts/fuzz.sh)
#   scripts/install-deps.sh --windows  the Windows cross builds and Wine (scripts/test-windows.sh)
#   scripts/install-deps.sh --package  what scripts/package.sh and scripts/test-packages.sh need
#                                      besides those two: CPack's DEB tools, lintian, NSIS, and
#                                      the 32-bit Wine that runs the (32-bit) Windows installer
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libxxhash-dev  # the content hash of a report (header-only, also in the Windows builds)
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev libgl-dev
  xvfb xauth fonts-wine fonts-dejavu-core
  x11-apps xdotool  # scripts/screenshot.sh: xwd grabs the window, xdotool presses its keys
  clang-format  # scripts/check-format.sh: the sources as .clang-format has them
  clang-16 libclang-rt-16-dev
  strace time  # scripts/bench-run.sh: system calls and peak memory of the measured runs
  python3  # the test watch_outside (scripts/watch-check.py), scripts/gen-workfolder.py
)

# Only for scripts/test-windows.sh: the mingw-w64 cross compilers (32 and 64 bit), the 64-bit Wine
# and the 32-bit one (wine32 of the i386 architecture) that run the test programs of each build,
# and Xvfb with xdotool for the window ern.exe started from outside. GoogleTest comes as source
# with googletest above.
windows_packages=(
  g++-mingw-w64-i686 g++-mingw-w64-x86-64
  wine64 wine wine32:i386
  cmake make googletest libxxhash-dev
  xvfb xauth xdotool x11-apps fonts-wine
  strace  # ern-batch.exe's writes, counted when its log goes to NUL
  python3  # the tests watch_outside, batch_to_nul and window_run (scripts/*.py)
)
# The packages: dpkg-shlibdeps (dpkg-dev) computes the .deb's library dependencies, lintian checks
# it, makensis (nsis) writes the Windows installer, which is a 32-bit program: under Wine it needs
# the i386 Wine (wine32:i386, from the i386 architecture added below).
package_packages=(
  dpkg-dev file lintian nsis wine32:i386
  xvfb xauth  # the Windows window, started from its shortcut under Wine
  debootstrap  # a fresh Debian for the .deb
  systemd  # systemd-analyze verify of the .deb's unit ern-watch@.service
)
case "${1:-}" in
  --windows) packages=("${windows_packages[@]}") ;;
  --package) packages=("${package_packages[@]}") ;;
  "") ;;
  *) echo "install-deps.sh: unknown argument $1" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
# Another apt-get or dpkg at work holds the lock: wait for it rather than fail.
apt_get=("${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600)
for p in "${missing[@]}"; do
  if [[ $p == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
  fi
done
"${apt_get[@]}" update -qq
"${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"

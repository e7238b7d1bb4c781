#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need; installs nothing that
# is there already. Needs root (or sudo) only where something is missing.
#   scripts/install-deps.sh            the Linux build, its tests, the window and the fuzz targets
#                                      (clang 16 with libFuzzer: scripts/fuzz.sh)
#   scripts/install-deps.sh --windows  the Windows cross builds and Wine (scripts/test-windows.sh)
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev libgl-dev
  xvfb xauth fonts-wine fonts-dejavu-core
  x11-apps xdotool  # scripts/screenshot.sh: xwd grabs the window, xdotool presses its keys
  clang-format clang-tidy
  clang-16 libclang-rt-16-dev
  strace time  # scripts/bench-run.sh: system calls and peak memory of the measured runs
)

# Only for scripts/test-windows.sh: the mingw-w64 cross compilers (32 and 64 bit), the 64-bit Wine
# and the 32-bit one (wine32 of the i386 architecture) that run the test programs of each build,
# and Xvfb with xdotool for the window ern.exe started from outside. GoogleTest comes as source
# with googletest above.
windows_packages=(
  g++-mingw-w64-i686 g++-mingw-w64-x86-64
  wine64 wine wine32:i386
  cmake make googletest
  xvfb xauth xdotool x11-apps fonts-wine
)
if [ "${1:-}" = "--windows" ]; then
  packages=("${windows_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
# wine32 comes from the i386 architecture, which dpkg has to know first (once; the lists then
# include it).
for p in "${missing[@]}"; do
  if [[ $p == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
    break
  fi
done
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

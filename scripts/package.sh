#!/usr/bin/env bash
# Builds the packages of the programs into dist/ (made anew):
#   dist/ern_<version>-<revision>_amd64.deb   ern and ern-batch for Debian: a Release build with
#                                             Debian's hardening flags (build/package-deb), CPack
#   dist/ern-<version>-win32-setup.exe        the Windows installer (NSIS) of the 32-bit programs
#   dist/ern-<version>-win32.zip              the same programs in a zip, for those who want no
#                                             installer (both from build/package-win32)
# Installs what is missing first (scripts/install-deps.sh). scripts/test-packages.sh checks them.
#   scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh
scripts/install-deps.sh --windows
scripts/install-deps.sh --package

jobs=${ERN_JOBS:-$(nproc)}
started=$SECONDS
rm -rf dist
mkdir dist

echo "== Debian package"
deb_build=build/package-deb
# Debian's own compiler and linker flags (stack protector, fortify, relro, bind now); CMake takes
# CPPFLAGS from none of them, so they go with the C++ flags. A fresh build folder: CMake reads the
# flags at its first configuration only.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CXXFLAGS="$CPPFLAGS $CXXFLAGS"
rm -rf "$deb_build"
cmake -S . -B "$deb_build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DERN_DEBIAN_PACKAGE=ON -DERN_BUILD_TESTS=OFF -DERN_BUILD_BENCHMARKS=OFF >/dev/null
unset CFLAGS CPPFLAGS CXXFLAGS LDFLAGS
cmake --build "$deb_build" -j "$jobs"
# The package holds both programs: a build machine without Qt 6 would leave the window out.
for program in app/ern batch/ern-batch; do
  if [ ! -x "$deb_build/$program" ]; then
    echo "package.sh: $deb_build/$program was not built (for the window: qt6-base-dev)" >&2
    exit 1
  fi
done
(cd "$deb_build" && cpack -G DEB -B "$root/$deb_build/cpack" >/dev/null)
cp "$deb_build"/cpack/*.deb dist/

echo "== Windows installer and zip"
win_build=build/package-win32
cmake --no-warn-unused-cli -S . -B "$win_build" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  -DERN_BUILD_TESTS=OFF -DERN_BUILD_BENCHMARKS=OFF -DERN_BUILD_GUI=ON >/dev/null
cmake --build "$win_build" -j "$jobs" --target windows-packages
# The packages hold the window too.
if ! ls "$win_build"/packaging/windows/stage/*/ern.exe >/dev/null 2>&1; then
  echo "package.sh: the Windows packages hold no ern.exe" >&2
  exit 1
fi
cp "$win_build"/packaging/windows/ern-*-setup.exe "$win_build"/packaging/windows/ern-*.zip dist/

echo "== dist/ ($((SECONDS - started)) s)"
ls -l dist

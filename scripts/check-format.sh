#!/usr/bin/env bash
# Checks that every C++ source of the repository is formatted as .clang-format has it (Debian's
# clang-format); lists the files that are not and fails. The same check is the test `format` of
# the plain build (cmake/CheckFormat.cmake, CMakePresets.json's release), which CI runs.
#   scripts/check-format.sh          check
#   scripts/check-format.sh --fix    format them in place instead
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--fix" ]; then
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i
  exit 0
fi
exec cmake -DERN_SOURCE_ROOT="$PWD" -P cmake/CheckFormat.cmake

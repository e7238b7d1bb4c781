#!/usr/bin/env bash
# Checks that every C++ source of the repository is formatted as .clang-format has it (Debian's
# clang-format); lists the files that are not and fails. scripts/test.sh runs it first.
#   scripts/check-format.sh          check
#   scripts/check-format.sh --fix    format them in place instead
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${sources[@]}"
  exit 0
fi
unformatted=()
for f in "${sources[@]}"; do
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
done
if [ ${#unformatted[@]} -ne 0 ]; then
  echo "check-format.sh: not formatted as .clang-format has it (scripts/check-format.sh --fix):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "check-format.sh: ${#sources[@]} sources formatted"

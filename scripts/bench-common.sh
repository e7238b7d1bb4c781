# What the whole-run benchmark scripts share; sourced by them (it runs nothing by itself). They
# set repo, work and keep before calling these.

# bench_need SCRIPT TOOL...: stops with a message where a tool is missing.
bench_need() {
  local script=$1 tool
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$script: $tool is missing (scripts/install-deps.sh installs it)" >&2
      exit 2
    fi
  done
}

# bench_build_perf TARGET...: the targets of a Release build without the window in build/perf
# (sets build); ERN_JOBS caps the build's jobs.
bench_build_perf() {
  build=$repo/build/perf
  echo "== build (Release, $build)"
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DERN_BUILD_GUI=OFF \
    -DERN_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j "${ERN_JOBS:-$(nproc)}" --target "$@" >/dev/null
}

# bench_work NAME: the scratch folder $work, made absolute; a new one named NAME.XXXXXX under
# ${TMPDIR:-/tmp} where none was given. Removed at the exit unless keep is 1.
bench_work() {
  if [ -z "$work" ]; then
    work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  else
    mkdir -p "$work"
    work=$(cd "$work" && pwd)
  fi
  [ "$keep" -eq 1 ] || trap 'rm -rf "$work"' EXIT
}

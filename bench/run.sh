#!/usr/bin/env bash
# Builds the floors (a bare Qt window, and one that does a drill's visible
# work), the paint logger and Moravel, then measures Moravel against the
# floors in one Xvfb: see bench.py and README.md.
#
#   bench/run.sh                          7 interleaved runs of the full measurement
#   bench/run.sh --quick                  one short run, to see that it works
#   bench/run.sh --also old=/path/moravel measures another build alongside
#   any other option goes to bench.py (--runs, --idle-s, --keys, ...; bench.py --help lists them)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build_dir=${MORAVEL_BUILD_DIR:-"$root/build"}
bench_dir=${MORAVEL_BENCH_DIR:-"$build_dir/bench"}
jobs=${MORAVEL_BENCH_JOBS:-2}

usage() {
  echo "usage: bench/run.sh [--quick] [--also NAME=PROGRAM]... [bench.py option...]"
  echo "       (bench/bench.py --help lists bench.py's options)"
}

programs=()
extra=()
while (($#)); do
  case "$1" in
    -h | --help) usage; exit 0 ;;
    --quick) extra+=(--runs 1 --idle-s 2 --flag-ms 1500 --keys 150) ;;
    --also)
      if (($# < 2)) || [[ "$2" != *=* ]]; then
        echo "run.sh: --also needs NAME=PROGRAM, the other build to measure (--also old=/path/to/moravel)" >&2
        usage >&2
        exit 2
      fi
      programs+=("$2")
      shift
      ;;
    *) extra+=("$1") ;;
  esac
  shift
done

# The builds' output is kept out of the measurement's; a failed build shows
# its last lines and where the rest is.
build_log=$(mktemp "${TMPDIR:-/tmp}/moravel-bench-build.XXXXXX")
build() {
  if ! "$@" >"$build_log" 2>&1; then
    tail -n 30 "$build_log" >&2
    echo "run.sh: '$*' failed; its whole output is in $build_log" >&2
    exit 1
  fi
}
build cmake -S "$here" -B "$bench_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
build cmake --build "$bench_dir" -j"$jobs"
if [ -z "${MORAVEL_PROGRAM:-}" ]; then
  [ -f "$build_dir/CMakeCache.txt" ] || build cmake --preset default -S "$root" -B "$build_dir"
  build cmake --build "$build_dir" -j"$jobs" --target moravel
fi
rm -f "$build_log"
program=${MORAVEL_PROGRAM:-"$build_dir/src/moravel"}

# Debian's own interpreter: python3-xlib and python3-pyatspi are installed for it.
exec /usr/bin/python3 "$here/bench.py" --floor "$bench_dir/floor" --paintlog "$bench_dir/libpaintlog.so" \
  "${extra[@]}" "moravel=$program" "${programs[@]}"

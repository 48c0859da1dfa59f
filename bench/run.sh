#!/usr/bin/env bash
# Builds the floors (a bare Qt window, and one that does a drill's visible
# work), the paint logger and Moravel, then measures Moravel against the
# floors in one Xvfb: see bench.py and README.md.
#
#   bench/run.sh                          7 interleaved runs of the full measurement
#   bench/run.sh --quick                  one short run, to see that it works
#   bench/run.sh --also old=/path/moravel measures another build alongside
#   any other option goes to bench.py (--runs, --idle-s, --keys, ...)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build_dir=${MORAVEL_BUILD_DIR:-"$root/build"}
bench_dir=${MORAVEL_BENCH_DIR:-"$build_dir/bench"}
jobs=${MORAVEL_BENCH_JOBS:-2}

programs=()
extra=()
while (($#)); do
  case "$1" in
    --quick) extra+=(--runs 1 --idle-s 2 --flag-ms 1500 --keys 150) ;;
    --also) programs+=("$2"); shift ;;
    *) extra+=("$1") ;;
  esac
  shift
done

cmake -S "$here" -B "$bench_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$bench_dir" -j"$jobs" >/dev/null
if [ -z "${MORAVEL_PROGRAM:-}" ]; then
  [ -f "$build_dir/CMakeCache.txt" ] || cmake --preset default -S "$root" -B "$build_dir" >/dev/null
  cmake --build "$build_dir" -j"$jobs" --target moravel >/dev/null
fi
program=${MORAVEL_PROGRAM:-"$build_dir/src/moravel"}

# Debian's own interpreter: python3-xlib and python3-pyatspi are installed for it.
exec /usr/bin/python3 "$here/bench.py" --floor "$bench_dir/floor" --paintlog "$bench_dir/libpaintlog.so" \
  "${extra[@]}" "moravel=$program" "${programs[@]}"

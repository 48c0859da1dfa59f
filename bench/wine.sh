#!/usr/bin/env bash
# moravel.exe against a bare static Qt Widgets exe under Wine: size and
# start-up (bench/wine.py). Needs what scripts/windows.sh makes: the static
# Qt for Windows in its cache and build-windows/src/moravel.exe.
#
#   bench/wine.sh             7 interleaved runs
#   bench/wine.sh --runs 3    any wine.py option
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build_dir=${MORAVEL_WINDOWS_BUILD_DIR:-"$root/build-windows"}
bench_dir=$build_dir/bench
moravel=$build_dir/src/moravel.exe
case "${1:-}" in
  -h | --help)
    echo "usage: bench/wine.sh [wine.py option...]   (bench/wine.py --help lists them; --runs N the rounds)"
    exit 0
    ;;
esac
[ -f "$moravel" ] || { echo "wine.sh: no $moravel: run scripts/windows.sh first" >&2; exit 1; }

# The floor is a target of the Windows build itself (linked by the same Qt).
# Its build output stays out of the measurement's; a failed build shows its
# last lines and where the rest is.
mkdir -p "$bench_dir"
log=$bench_dir/floor-build.log
if ! cmake --build "$build_dir" --target floor >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "wine.sh: building the floor (cmake --build $build_dir --target floor) failed; the whole output is in $log" >&2
  exit 1
fi

exec /usr/bin/python3 "$here/wine.py" --prefix "$bench_dir/wineprefix" "$@" "$bench_dir/floor.exe" "$moravel"

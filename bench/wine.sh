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
[ -f "$moravel" ] || { echo "wine.sh: no $moravel: run scripts/windows.sh first" >&2; exit 1; }

# The floor is a target of the Windows build itself (linked by the same Qt).
cmake --build "$build_dir" --target floor >/dev/null

exec /usr/bin/python3 "$here/wine.py" --prefix "$bench_dir/wineprefix" "$@" "$bench_dir/floor.exe" "$moravel"

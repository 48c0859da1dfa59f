#!/usr/bin/env bash
# Pictures of every window of one Moravel build, at scale 1 and 2, for
# comparing the look of two builds.
#
#   bench/shots.sh SOURCE BUILD OUTDIR   pictures of that build into OUTDIR/1 and OUTDIR/2
#   bench/shots.sh --compare A B DIFF    compares two such folders
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tool_dir=${MORAVEL_SHOTS_DIR:-/tmp/moravel-shots-tool}

usage() {
  echo "usage: bench/shots.sh SOURCE BUILD OUTDIR   pictures of that build (its source and build folders) into OUTDIR/1 and OUTDIR/2"
  echo "       bench/shots.sh --compare A B DIFF    compares two such OUTDIRs, the differences into DIFF"
}
case "${1:-}" in
  -h | --help) usage; exit 0 ;;
  --compare) (($# == 4)) || { usage >&2; exit 2; } ;;
  *) (($# == 3)) && [[ "$1" != -* ]] || { usage >&2; exit 2; } ;;
esac

if [ "$1" = --compare ]; then
  [ -x "$tool_dir/shots" ] || { echo "shots.sh: no $tool_dir/shots: take pictures of a build first" >&2; exit 1; }
  status=0
  for scale in 1 2; do
    echo "scale $scale:"
    QT_QPA_PLATFORM=offscreen "$tool_dir/shots" --compare "$2/$scale" "$3/$scale" "$4/$scale" || status=1
  done
  exit $status
fi
for folder in "$1" "$2"; do
  [ -d "$folder" ] || { echo "shots.sh: $folder is not a folder" >&2; usage >&2; exit 2; }
done
source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)

# The tool's build output stays out of the way; a failed build shows its
# last lines and where the rest is.
log=$tool_dir.log
if ! { cmake -S "$here/shots" -B "$tool_dir" -DMORAVEL_SOURCE="$source" -DMORAVEL_BUILD="$build" &&
  cmake --build "$tool_dir" -j2; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "shots.sh: building the picture tool for $build failed (is it a configured and built Moravel build" \
    "folder?); the whole output is in $log" >&2
  exit 1
fi
for scale in 1 2; do
  QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=$scale LC_ALL=C.UTF-8 "$tool_dir/shots" "$3/$scale"
done

#!/usr/bin/env bash
# Pictures of every window of one Moravel build, at scale 1 and 2, for
# comparing the look of two builds.
#
#   bench/shots.sh SOURCE BUILD OUTDIR   pictures of that build into OUTDIR/1 and OUTDIR/2
#   bench/shots.sh --compare A B DIFF    compares two such folders
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tool_dir=${MORAVEL_SHOTS_DIR:-/tmp/moravel-shots-tool}
if [ "$1" = --compare ]; then
  status=0
  for scale in 1 2; do
    echo "scale $scale:"
    QT_QPA_PLATFORM=offscreen "$tool_dir/shots" --compare "$2/$scale" "$3/$scale" "$4/$scale" || status=1
  done
  exit $status
fi
source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
cmake -S "$here/shots" -B "$tool_dir" -DMORAVEL_SOURCE="$source" -DMORAVEL_BUILD="$build" >/dev/null
cmake --build "$tool_dir" -j2 >/dev/null
for scale in 1 2; do
  QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=$scale LC_ALL=C.UTF-8 "$tool_dir/shots" "$3/$scale"
done

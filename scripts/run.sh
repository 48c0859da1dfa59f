#!/usr/bin/env bash
# Sets up (installs what is missing, builds) and starts Moravel.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "moravel: no display found; run it on a desktop, or under Xvfb with: xvfb-run -a $here/build/src/moravel" >&2
  exit 1
fi
exec "${MORAVEL_BUILD_DIR:-$here/build}/src/moravel" "$@"

#!/usr/bin/env bash
# Sets up (installs what is missing, builds) and runs every test: the widget
# tests on Qt's offscreen platform, the real-display tests under Xvfb.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
cd "${MORAVEL_BUILD_DIR:-$here/build}"
ctest --output-on-failure --timeout 300 "$@"

#!/usr/bin/env bash
# Sets up (installs what is missing, builds) and runs every test: the widget
# tests on Qt's offscreen platform, the real-display tests under Xvfb; then the
# same tests built with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# (in build-asan), with a one-minute run of the settings file's fuzz target.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"

status=0
(cd "${MORAVEL_BUILD_DIR:-$here/build}" && ctest --output-on-failure --timeout 300 "$@") || status=$?

asan_dir=${MORAVEL_ASAN_BUILD_DIR:-"$here/build-asan"}
cmake -S "$here" -B "$asan_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DMORAVEL_SANITIZE=ON \
  -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$asan_dir" -j"$(nproc)"
# The real-display and packaging tests add nothing under the sanitizers.
(cd "$asan_dir" && ctest --output-on-failure --timeout 300 -LE 'display|packaging' "$@") || status=$?
exit $status

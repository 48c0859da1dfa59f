#!/usr/bin/env bash
# Sets up (installs what is missing, builds) and runs every test: the widget
# tests on Qt's offscreen platform, the real-display tests under Xvfb; then the
# same tests built with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# (in build-asan), with a one-minute run of the settings file's fuzz target.
#
# Arguments are CTest's and choose tests, e.g. `scripts/test.sh -R tst_main_entry`:
# then only the plain build runs them, and the sanitizer build is left alone
# unless MORAVEL_SANITIZE_TOO=1 asks for it as well.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-}" in
  -h | --help)
    echo "usage: scripts/test.sh [CTEST_OPTION...]   (e.g. -R tst_main_entry, -L core; none: every test, twice)"
    exit 0
    ;;
esac
"$here/scripts/setup.sh"

status=0
(cd "${MORAVEL_BUILD_DIR:-$here/build}" && ctest --output-on-failure --timeout 300 "$@") || status=$?

if (($#)) && [ "${MORAVEL_SANITIZE_TOO:-0}" != 1 ]; then
  echo "test: the sanitizer build was skipped (tests were chosen); MORAVEL_SANITIZE_TOO=1 runs them there too"
  exit $status
fi
asan_dir=${MORAVEL_ASAN_BUILD_DIR:-"$here/build-asan"}
cmake --preset asan -S "$here" -B "$asan_dir" >/dev/null
cmake --build "$asan_dir" -j"$(nproc)"
# The real-display, packaging and by-hand tests add nothing under the sanitizers.
(cd "$asan_dir" && ctest --output-on-failure --timeout 300 -LE 'display|packaging|by_hand' "$@") || status=$?
exit $status

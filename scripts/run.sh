#!/usr/bin/env bash
# Sets up (installs what is missing, builds the program: the tests are left to
# scripts/test.sh) and starts Moravel. Once set up, it only rebuilds the
# program when one of its sources is newer than the last build, so an
# unchanged checkout starts at once.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${MORAVEL_BUILD_DIR:-"$here/build"}
program=$build_dir/src/moravel
setup_stamp=$build_dir/.setup-stamp # written by setup.sh: the checksum of the setup.sh and package lists that ran
build_stamp=$build_dir/.run-stamp   # touched here after each build of the program

if [ -x "$program" ] && [ -f "$setup_stamp" ] &&
  [ "$(cat "$here/scripts/setup.sh" "$here/scripts/packages.sh" | sha256sum)" = "$(cat "$setup_stamp")" ]; then
  # Set up with this setup.sh and these package lists before.
  if [ ! -f "$build_stamp" ] ||
    [ -n "$(find "$here/CMakeLists.txt" "$here/src" "$here/forms" "$here/resources" \
      -newer "$build_stamp" -print -quit)" ]; then
    cmake --build "$build_dir" --target moravel -j"$(nproc)"
    touch "$build_stamp"
  fi
else
  "$here/scripts/setup.sh" moravel
  touch "$build_stamp"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "moravel: no display found; run it on a desktop, or under Xvfb with: xvfb-run -a $program" >&2
  exit 1
fi
exec "$program" "$@"

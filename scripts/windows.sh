#!/usr/bin/env bash
# Builds Moravel for 64-bit Windows on this Debian machine and tests it under
# Wine: installs what that needs (MinGW-w64, Wine), builds a static Qt for
# Windows once (scripts/windows-qt.sh: half an hour the first time, cached
# afterwards), cross-builds build-windows/src/moravel.exe (one file, no DLL
# beside it) and its per-user installer build-windows/moravel-<version>.msi
# (signed, with the program, when MORAVEL_SIGN_PKCS12 and MORAVEL_SIGN_PASSWORD
# name a code-signing certificate: see the README), and runs the Windows tests
# under Wine through CTest: the core and registry tests (in the real registry
# of a scratch Wine prefix), the window tests on Qt's offscreen platform, the
# command line, the installer, and on an X display (Xvfb) one scenario, the
# look under dark system colours and every text under Chinese accounts, with
# screenshots of every window in build-windows/wine-shots/.
#
# The build-time tools (rendering the pictures, listing the clock's
# characters) run on this machine: they come from the Linux build in build/,
# where scripts/setup.sh builds those two alone.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${MORAVEL_WINDOWS_BUILD_DIR:-"$here/build-windows"}
if (($#)); then
  usage="usage: scripts/windows.sh   (no arguments; afterwards 'xvfb-run -a ctest --test-dir build-windows -L core' runs a part again)"
  case "$1" in
    -h | --help) echo "$usage"; exit 0 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
fi
host_build=${MORAVEL_BUILD_DIR:-"$here/build"}

source "$here/scripts/packages.sh"
"$here/scripts/install-packages.sh" windows "${windows_packages[@]}"

# The Linux build's two build-time tools (the host's Qt among its packages).
MORAVEL_BUILD_DIR=$host_build "$here/scripts/setup.sh" moravel_render_svg moravel_clock_characters

# The registry backend needs no Qt: its test runs first, in a scratch prefix
# of its own, and answers in a minute what the rest answers after Qt's build.
registry_dir=$build_dir-registry
cmake -S "$here/tests/windows/registry" -B "$registry_dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v wine)" >/dev/null
cmake --build "$registry_dir"
ctest --test-dir "$registry_dir" --output-on-failure

export MORAVEL_WINDOWS_QT
MORAVEL_WINDOWS_QT=$("$here/scripts/windows-qt.sh")

# A build folder made with another Qt (its cache key changed) would keep
# that one: CMake never changes the toolchain of a configured folder.
toolchain=$MORAVEL_WINDOWS_QT/lib/cmake/Qt6/qt.toolchain.cmake
if [ -f "$build_dir/CMakeCache.txt" ] &&
  ! grep -qxF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$toolchain" "$build_dir/CMakeCache.txt" &&
  ! grep -qxF "CMAKE_TOOLCHAIN_FILE:UNINITIALIZED=$toolchain" "$build_dir/CMakeCache.txt"; then
  echo "windows: $build_dir was configured with another Qt; configuring it afresh for $MORAVEL_WINDOWS_QT"
  rm -rf "$build_dir/CMakeCache.txt" "$build_dir/CMakeFiles"
fi
cmake --preset windows -S "$here" -B "$build_dir" -DMORAVEL_HOST_BUILD="$host_build" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"

# Wine draws on an X display even for the offscreen tests' message loop.
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" \
  ctest --test-dir "$build_dir" --output-on-failure --timeout 300
echo "windows: $build_dir/src/moravel.exe; the installer $build_dir/moravel-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt").msi"

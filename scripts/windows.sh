#!/usr/bin/env bash
# Builds Moravel for 64-bit Windows on this Debian machine and tests it under
# Wine: installs what that needs (MinGW-w64, Wine), builds a static Qt for
# Windows once (scripts/windows-qt.sh: about an hour the first time, cached
# afterwards), cross-builds build-windows/src/moravel.exe (one file, no DLL
# beside it), and runs the Windows tests under Wine through CTest: the core
# and registry tests (in the real registry of a scratch Wine prefix), the
# window tests on Qt's offscreen platform, the command line, and one scenario
# on an X display (Xvfb) with screenshots of every window in
# build-windows/wine-shots/.
#
# The build-time tools (rendering the pictures, listing the clock's
# characters) run on this machine: they come from the Linux build in build/,
# which scripts/setup.sh makes or brings up to date first.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${MORAVEL_WINDOWS_BUILD_DIR:-"$here/build-windows"}
host_build=${MORAVEL_BUILD_DIR:-"$here/build"}

packages=(mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 wine ninja-build
          qt6-translations-l10n xvfb xauth xdotool x11-xserver-utils python3 python3-xlib python3-pil dpkg-dev)
"$here/scripts/install-packages.sh" windows "${packages[@]}"

# The Linux build and its packages (the host's Qt among them).
MORAVEL_BUILD_DIR=$host_build "$here/scripts/setup.sh"

# The registry backend needs no Qt: its test runs first, in a scratch prefix
# of its own, and answers in a minute what the rest answers after Qt's build.
registry_dir=$build_dir-registry
cmake -S "$here/tests/windows/registry" -B "$registry_dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v wine)" >/dev/null
cmake --build "$registry_dir"
ctest --test-dir "$registry_dir" --output-on-failure

qt_prefix=$("$here/scripts/windows-qt.sh")

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v wine)" \
    -DMORAVEL_HOST_BUILD="$host_build" >/dev/null
fi
cmake --build "$build_dir" -j"$(nproc)"

# Wine draws on an X display even for the offscreen tests' message loop.
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" \
  ctest --test-dir "$build_dir" --output-on-failure --timeout 300
echo "windows: $build_dir/src/moravel.exe"

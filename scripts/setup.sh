#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Moravel needs
# (only those that are missing), then configures and builds into ./build.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${MORAVEL_BUILD_DIR:-"$here/build"}

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  libgl-dev
  fonts-wqy-zenhei fonts-arphic-ukai
  xvfb xauth xdotool x11-xserver-utils
  python3 python3-pyatspi python3-xlib at-spi2-core dbus-x11
  appstream desktop-file-utils dpkg-dev file
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build "$build_dir" -j"$(nproc)"

#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Moravel needs
# (only those that are missing), then configures and builds into ./build: the
# build targets given as arguments (scripts/run.sh asks for the program alone),
# or everything, the tests included, without arguments.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${MORAVEL_BUILD_DIR:-"$here/build"}

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  libgl-dev libfontconfig-dev
  fonts-wqy-zenhei fonts-arphic-ukai fonttools
  qt6-translations-l10n
  xvfb xauth xdotool x11-xserver-utils x11-xkb-utils locales
  openbox qt6-gtk-platformtheme
  python3 python3-pyatspi python3-xlib python3-pil at-spi2-core dbus-x11
  appstream desktop-file-utils dpkg-dev file lintian
  ibus ibus-libpinyin libglib2.0-bin
  clang-14 libclang-rt-14-dev valgrind
)

"$here/scripts/install-packages.sh" setup "${packages[@]}"

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# The real-display tests run the program in these locales.
locales=(C.UTF-8 de_DE.UTF-8 fr_FR.UTF-8 zh_CN.UTF-8 zh_TW.UTF-8 ko_KR.UTF-8 ar_EG.UTF-8)
to_generate=()
for l in "${locales[@]}"; do
  [ "$l" = C.UTF-8 ] && continue # built into the C library
  locale -a 2>/dev/null | grep -qix "${l/UTF-8/utf8}" || to_generate+=("$l")
done
if ((${#to_generate[@]})); then
  echo "setup: generating the locales ${to_generate[*]}"
  for l in "${to_generate[@]}"; do
    # Uncomment the locale's line, or add it when there is none.
    if grep -qE "^# *${l//./\\.} UTF-8\$" /etc/locale.gen; then
      "${sudo_cmd[@]}" sed -i -E "s/^# *(${l//./\\.} UTF-8)\$/\1/" /etc/locale.gen
    elif ! grep -qE "^${l//./\\.} UTF-8\$" /etc/locale.gen; then
      echo "$l UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    fi
  done
  "${sudo_cmd[@]}" locale-gen
fi

cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
if (($#)); then
  cmake --build "$build_dir" -j"$(nproc)" --target "$@"
else
  cmake --build "$build_dir" -j"$(nproc)"
fi

# scripts/run.sh runs this script again only when it has changed since.
sha256sum <"$here/scripts/setup.sh" >"$build_dir/.setup-stamp"

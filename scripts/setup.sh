#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Moravel needs
# (only those that are missing), then configures and builds into ./build: the
# build targets given as arguments (scripts/run.sh asks for the program alone),
# or everything, the tests included, without arguments.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${MORAVEL_BUILD_DIR:-"$here/build"}

source "$here/scripts/packages.sh"
"$here/scripts/install-packages.sh" setup "${linux_packages[@]}"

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

cmake --preset default -S "$here" -B "$build_dir" >/dev/null
if (($#)); then
  cmake --build "$build_dir" -j"$(nproc)" --target "$@"
else
  cmake --build "$build_dir" -j"$(nproc)"
fi

# scripts/run.sh runs this script again only when it or the package lists
# have changed since.
cat "$here/scripts/setup.sh" "$here/scripts/packages.sh" | sha256sum >"$build_dir/.setup-stamp"

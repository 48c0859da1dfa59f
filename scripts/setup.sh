#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Moravel needs
# (only those that are missing), then configures and builds into ./build: the
# build targets given as arguments (scripts/run.sh asks for the program alone),
# or everything, the tests included, without arguments.
#
#   scripts/setup.sh [TARGET...]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${MORAVEL_BUILD_DIR:-"$here/build"}

usage="usage: scripts/setup.sh [TARGET...]   (build targets, e.g. moravel; none: everything)"
for arg in "$@"; do
  case "$arg" in
    -h | --help) echo "$usage"; exit 0 ;;
    -*) echo "$usage" >&2; exit 2 ;;
  esac
done

# A failing step is named, with what to do, after the failing tool's own words.
step="installing the Debian packages"
advice="see the message above"
trap 'echo "setup: $step failed; $advice" >&2' ERR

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
step="generating the locales the real-display tests run in"
advice="they are listed in /etc/locale.gen; run 'sudo locale-gen' and read its message"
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

step="configuring $build_dir (cmake --preset default)"
advice="CMake's error above names what is missing; delete $build_dir/CMakeCache.txt when it was configured elsewhere"
cmake --preset default -S "$here" -B "$build_dir" >/dev/null
if (($#)); then
  step="building $* in $build_dir"
  advice="the compiler's errors are above; 'cmake --build $build_dir --target help' lists the targets"
  cmake --build "$build_dir" -j"$(nproc)" --target "$@"
else
  step="building $build_dir"
  advice="the compiler's errors are above; 'cmake --build $build_dir -j1' shows the first one alone"
  cmake --build "$build_dir" -j"$(nproc)"
fi
trap - ERR

# scripts/run.sh runs this script again only when it or the package lists
# have changed since.
cat "$here/scripts/setup.sh" "$here/scripts/packages.sh" | sha256sum >"$build_dir/.setup-stamp"

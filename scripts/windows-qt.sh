#!/usr/bin/env bash
# Builds a static Qt for 64-bit Windows (MinGW) from Debian's own Qt source, once,
# into a cache folder named after the source version and the configure line, and
# prints that folder. A second run finds it there and returns at once.
#
# Debian ships no MinGW build of Qt, but it ships Qt's source: the host tools
# (moc, uic, rcc) come from Debian's qt6-base-dev-tools, of the same version.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cache_root=${MORAVEL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/moravel-windows}
toolchain=$here/cmake/mingw-w64-x86_64.cmake

source "$here/scripts/packages.sh"
"$here/scripts/install-packages.sh" windows-qt "${windows_qt_packages[@]}" >&2

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# apt-get source needs a deb-src entry for the archive the binaries come from:
# made from the machine's own entries, in whichever of APT's two formats it
# keeps them, in a file of ours that says where it came from.
if ! apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -q '^Sources$'; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    added=/etc/apt/sources.list.d/moravel-deb-src.sources
    entries=$(sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources)
  elif grep -qE '^deb ' /etc/apt/sources.list 2>/dev/null; then
    added=/etc/apt/sources.list.d/moravel-deb-src.list
    entries=$(sed -n -e 's/^deb /deb-src /p' /etc/apt/sources.list)
  else
    echo "windows-qt: Qt's source comes from Debian's archive, but this machine's APT knows no 'deb' entry" \
      "(neither /etc/apt/sources.list.d/debian.sources nor /etc/apt/sources.list); add a deb-src line for" \
      "the archive its Qt packages come from and run this again" >&2
    exit 1
  fi
  echo "windows-qt: adding $added (deb-src entries for the archive the Qt packages come from)" \
    "so that APT can fetch Qt's source; remove it when no longer wanted" >&2
  printf '# Added by Moravel'"'"'s scripts/windows-qt.sh: Qt'"'"'s source for the Windows build.\n%s\n' "$entries" |
    "${sudo_cmd[@]}" tee "$added" >/dev/null
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
fi

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev) # the host tools' version
# Only what Moravel uses: Core, Gui, Widgets and Test, the windows and offscreen
# platforms and the Windows styles. Everything else is turned off, chiefly the
# direct2d platform plugin (direct2d1_1: a second build of the whole windows
# platform plugin), the graphics view and the widgets and dialogs no window of
# Moravel shows. Two stay that look unused: direct2d, without which Qt's Gui
# leaves out the DirectWrite font engine (the carried face is drawn unhinted
# through it) and its windows platform no longer links; and the input dialog,
# which the windowsvista style's precompiled header names. The item views the
# windowsvista style names without a guard stay too.
# Compiled for size (-Os), and without what a static exe carries whether used
# or not: the MIME database (a third of a megabyte, only ever read by the file
# dialogs), style sheets (QApplication links their style in) and the file
# system model (QCompleter's).
configure_args=(
  -release -optimize-size -static -static-runtime -opensource -confirm-license -nomake examples -nomake tests
  -no-opengl -no-dbus -no-feature-sql -no-feature-network -no-feature-printsupport
  -no-feature-concurrent -no-feature-xml -no-feature-tabletevent
  -no-icu -no-glib -no-fontconfig -no-zstd -no-pkg-config -no-feature-system-zlib
  -qt-zlib -qt-libpng -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion
  -no-feature-direct2d1_1 -no-feature-vulkan -no-feature-sessionmanager -no-feature-systemtrayicon
  -no-feature-pdf -no-feature-movie -no-feature-gif -no-feature-jpeg
  -no-feature-imageformat_ppm -no-feature-imageformat_xbm
  -no-feature-textodfwriter -no-feature-textmarkdownreader -no-feature-textmarkdownwriter
  -no-feature-graphicsview -no-feature-mdiarea -no-feature-dockwidget -no-feature-calendarwidget
  -no-feature-datetimeedit -no-feature-lcdnumber -no-feature-dial -no-feature-keysequenceedit
  -no-feature-toolbox -no-feature-wizard -no-feature-fontdialog -no-feature-colordialog
  -no-feature-filedialog -no-feature-fontcombobox -no-feature-progressdialog
  -no-feature-errormessage -no-feature-columnview -no-feature-undoview -no-feature-splashscreen
  -no-feature-syntaxhighlighter -no-feature-textbrowser -no-feature-commandlinkbutton
  -no-feature-datawidgetmapper -no-feature-tablewidget -no-feature-treewidget
  -no-feature-mimetype-database -no-feature-style-stylesheet -no-feature-filesystemmodel
)
key=$(printf '%s\n' "$qt_version" "${configure_args[@]}" | cat - "$toolchain" | sha256sum | cut -c1-12)
prefix=$cache_root/qt6-mingw-static-${qt_version%%+*}-$key

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

# One build of a Qt at a time: a second run (another worktree, a CI job)
# waits for the first and takes its result instead of wiping its work.
mkdir -p "$cache_root"
exec 9>"$cache_root/.lock-$key"
if ! flock -n 9; then
  echo "windows-qt: another run is building this Qt; waiting for it" >&2
  flock 9
fi
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$cache_root/work-$key
rm -rf "$work" "$prefix"
mkdir -p "$work"
echo "windows-qt: building a static Qt $qt_version for Windows into $prefix (about 35 minutes of CPU)" >&2
(cd "$work" && apt-get source -qq --download-only "qt6-base=$qt_version" >&2 &&
  tar -xf qt6-base_*.orig.tar.* && rm -f ./*.orig.tar.* ./*.debian.tar.* ./*.dsc)
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qtbase*' | head -n1)
mkdir -p "$work/build"
(cd "$work/build" &&
  "$src/configure" -prefix "$prefix" -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32- \
    -qt-host-path /usr "${configure_args[@]}" \
    -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >&2 &&
  cmake --build . --parallel "$(nproc)" >&2 &&
  cmake --install . >&2)
rm -rf "$work"
touch "$prefix/.complete"
echo "$prefix"

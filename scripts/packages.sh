# The Debian packages each build needs, read by the scripts that install them
# (scripts/install-packages.sh installs those that are missing).

# Building, running and testing Moravel on Linux (scripts/setup.sh).
linux_packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  libgl-dev libfontconfig-dev
  fonts-wqy-zenhei fonts-arphic-ukai fonttools
  qt6-translations-l10n
  xvfb xauth xdotool x11-xserver-utils x11-xkb-utils locales
  openbox qt6-gtk-platformtheme
  python3 python3-pyatspi python3-xlib python3-pil at-spi2-core dbus-x11
  orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
  appstream desktop-file-utils dpkg-dev file lintian
  ibus ibus-libpinyin libglib2.0-bin
  clang-14 libclang-rt-14-dev valgrind
  e2fsprogs bindfs fuse
  weston qt6-wayland
  strace python3-fuse
)

# Building Qt for Windows from Debian's Qt source (scripts/windows-qt.sh).
windows_qt_packages=(
  cmake ninja-build dpkg-dev qt6-base-dev qt6-base-dev-tools
  mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
)

# Building Moravel for Windows and testing it under Wine (scripts/windows.sh),
# its installer (msitools' wixl and msibuild) and its signature.
windows_packages=(
  "${windows_qt_packages[@]}" wine64 wine msitools wixl osslsigncode openssl qt6-l10n-tools
  qt6-translations-l10n xvfb xauth xdotool x11-xserver-utils python3 python3-xlib python3-pil
)

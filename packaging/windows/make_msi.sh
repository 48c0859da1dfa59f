#!/usr/bin/env bash
# Makes Moravel's per-user Windows installer from a built moravel.exe, and
# signs both when a code-signing certificate is given:
#
#   make_msi.sh EXE ICON VERSION WEB OUT_DIR
#
# leaves OUT_DIR/moravel.exe (the program as installed) and
# OUT_DIR/moravel-VERSION.msi. The certificate comes from the environment,
# never from the command line (which every process on the machine can read):
#
#   MORAVEL_SIGN_PKCS12    a PKCS#12 file (.p12/.pfx) with the key and certificate
#   MORAVEL_SIGN_PASSWORD  its password
#
# The signatures carry no time stamp (no time-stamp server is reached). The
# password goes to osslsigncode through a pipe, never through its arguments,
# and is never printed.
set -euo pipefail
if (($# != 5)); then
  echo "usage: make_msi.sh EXE ICON VERSION WEB OUT_DIR" >&2
  exit 2
fi
exe=$1 icon=$2 version=$3 web=$4 out_dir=$5
here=$(cd "$(dirname "$0")" && pwd)
name="Moravel 小键盘练习"
msi=$out_dir/moravel-$version.msi

pkcs12=${MORAVEL_SIGN_PKCS12:-}
if [ -n "$pkcs12" ]; then
  if [ ! -r "$pkcs12" ]; then
    echo "make_msi: MORAVEL_SIGN_PKCS12 names $pkcs12, which cannot be read" >&2
    exit 1
  fi
  if [ -z "${MORAVEL_SIGN_PASSWORD+set}" ]; then
    echo "make_msi: MORAVEL_SIGN_PKCS12 is given but MORAVEL_SIGN_PASSWORD (its password) is not set" >&2
    exit 1
  fi
fi

# Nothing to do when the program, the installer's sources and the
# certificate are those of the last run (a build runs this every time, as
# the certificate may have come or gone since).
fingerprint=$({
  sha256sum "$exe" "$icon" "$here/moravel.wxs" "$0"
  echo "$version $web"
  if [ -n "$pkcs12" ]; then sha256sum <"$pkcs12"; else echo unsigned; fi
} | sha256sum | cut -c1-64)
stamp=$out_dir/.moravel-msi-stamp
if [ -f "$msi" ] && [ -f "$out_dir/moravel.exe" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$fingerprint" ]; then
  exit 0
fi

mkdir -p "$out_dir"
rm -f "$stamp"
work=$(cd "$(mktemp -d "$out_dir/.msi-work.XXXXXX")" && pwd)
trap 'rm -rf "$work"' EXIT

sign() { # sign IN OUT DESCRIPTION
  osslsigncode sign -pkcs12 "$pkcs12" -readpass <(printf '%s' "$MORAVEL_SIGN_PASSWORD") -h sha256 \
    -n "$3" -i "$web" -in "$1" -out "$2" >"$work/sign.log" 2>&1 || {
    echo "make_msi: osslsigncode could not sign $1:" >&2
    cat "$work/sign.log" >&2
    exit 1
  }
}

# 1. The program as it is installed: signed first, as the installer carries it.
if [ -n "$pkcs12" ]; then
  sign "$exe" "$work/moravel.exe" "$name"
else
  cp "$exe" "$work/moravel.exe"
fi

# 2. The installer. msitools convert the texts with the code page named by
# WINDOWS_LANGUAGE (wixl ignores the one in the source), both when writing
# and when reading a package.
export WINDOWS_LANGUAGE=zh_CN
size_kb=$((($(stat -c %s "$work/moravel.exe") + 1023) / 1024))
cp "$icon" "$work/moravel.ico"
# wixl finds the files it packs only by names relative to where it runs.
(cd "$work" && LC_ALL=C.UTF-8 wixl -a x64 -o moravel.msi \
  -D Version="$version" -D Exe=moravel.exe -D Icon=moravel.ico -D SizeKB="$size_kb" -D Web="$web" \
  "$here/moravel.wxs" 2> >(grep -v -e 'GLib-GObject-WARNING' -e '^$' >&2))

# 3. What wixl leaves out. The string pool's code page (wixl leaves it 0,
# "the system's", and a non-Chinese Windows would garble every name), and
# the major upgrade's inclusive upper bound, so that a rebuild of the same
# version replaces the one installed rather than being installed beside it
# (MajorUpgrade's AllowSameVersionUpgrades, which wixl does not know).
(
  cd "$work"
  printf '\r\n\r\n936\t_ForceCodepage\r\n' >_ForceCodepage.idt
  msiinfo export moravel.msi Upgrade | tr -d '\r' |
    awk 'BEGIN { FS = OFS = "\t" }
         NR > 3 && $7 == "WIX_UPGRADE_DETECTED" { if ($5 % 1024 < 512) $5 += 512; found = 1 }
         { printf "%s\r\n", $0 }
         END { exit !found }' >Upgrade.idt
  msibuild moravel.msi -i Upgrade.idt
  msibuild moravel.msi -i _ForceCodepage.idt
)

# 4. The installer signed, last: a signature covers every table and stream.
if [ -n "$pkcs12" ]; then
  sign "$work/moravel.msi" "$work/moravel-signed.msi" "$name"
  mv "$work/moravel-signed.msi" "$work/moravel.msi"
fi

mv "$work/moravel.exe" "$out_dir/moravel.exe"
mv "$work/moravel.msi" "$msi"
echo "$fingerprint" >"$stamp"
if [ -n "$pkcs12" ]; then
  echo "make_msi: made $out_dir/moravel.exe and $msi, both signed"
else
  echo "make_msi: made $out_dir/moravel.exe and $msi UNSIGNED (no certificate given:" \
    "MORAVEL_SIGN_PKCS12 and MORAVEL_SIGN_PASSWORD sign them)"
fi

#!/usr/bin/env bash
# Installs those of the given Debian packages that are missing (through sudo
# when not run as root). The first argument names the caller in its message.
#
#   scripts/install-packages.sh CALLER PACKAGE...
set -euo pipefail
usage="usage: scripts/install-packages.sh CALLER PACKAGE...   (CALLER names the script that asks, in the messages)"
case "${1:-}" in
  -h | --help) echo "$usage"; exit 0 ;;
  '' | -*) echo "$usage" >&2; exit 2 ;;
esac
caller=$1
shift
if ! command -v dpkg-query >/dev/null; then
  echo "$caller: this machine has no dpkg-query: Moravel's scripts install Debian packages (Debian 12);" \
    "elsewhere install the equivalents of these by hand: $*" >&2
  exit 1
fi
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]})) || exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "$caller: ${missing[*]} must be installed, which needs root: run this as root, or install sudo" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
echo "$caller: installing ${missing[*]}"
if ! "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq; then
  echo "$caller: 'apt-get update' failed (see above), so nothing was installed: check the network and the" \
    "sources in /etc/apt/, or wait and run this again if another program holds APT's lock" >&2
  exit 1
fi
if ! "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  echo "$caller: installing ${missing[*]} failed (see above): when another program holds the dpkg or APT" \
    "lock, wait for it and run this again; when a package is unknown, this is not Debian 12 or its sources" \
    "lack 'main'" >&2
  exit 1
fi

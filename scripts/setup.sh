#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12 or 13 (as root, or through sudo).
# dpkg-dev and file: CPack's dependency computation; desktop-file-utils: the package test;
# qt6-translations-l10n: Qt's own French texts (the file dialog's), which the window loads.
# Each release's own Firebird: Debian 12 packages 3.0, Debian 13 packages 4.0 (whose client
# library, libfbclient2, loads only 4.0's embedded engine).
set -euo pipefail
firebird=3.0
if [ -r /etc/os-release ] && [ "$(. /etc/os-release && echo "${VERSION_ID:-}")" = 13 ]; then
  firebird=4.0
fi
packages=(
  build-essential cmake ninja-build
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev qt6-translations-l10n
  firebird-dev "firebird$firebird-server" "firebird$firebird-server-core" "firebird$firebird-utils"
  xvfb xauth x11-utils fonts-crosextra-carlito fonts-wine fonts-dejavu-core poppler-utils
  dpkg-dev file desktop-file-utils
)
# On Debian 12 the tests also run on Firebird 4.0, in a Debian 13 root (testdb/racine-fb4.sh),
# and on Firebird 5.0 (testdb/fb5.sh), whose tree loads these libraries from the system.
[ "$firebird" = 3.0 ] && packages+=(debootstrap libtommath1 libtomcrypt1 libicu72 curl)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

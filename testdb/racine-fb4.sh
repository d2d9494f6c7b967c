#!/usr/bin/env bash
# Makes (once) a minimal Debian 13 root holding Firebird 4.0 and Qt's run-time libraries, where
# the binaries built here run with Firebird 4's client library and embedded engine.
#   racine-fb4.sh ROOT
# Debian 12 packages no Firebird 4; Debian 13 (trixie) packages 4.0. The packages' scripts must
# not start a server: policy-rc.d refuses every start, and the root's server is started by
# fbserver4.sh on a port of its own. The root gets its own lock folder (FIREBIRD_LOCK of the
# tests that run in it): Firebird 3 and 4 must never share one.
set -euo pipefail
root=${1:?usage: racine-fb4.sh ROOT}
paquets=(firebird4.0-server firebird4.0-server-core firebird4.0-utils libfbclient2
         libqt6widgets6 libqt6xml6 libqt6test6 qt6-qpa-plugins fonts-dejavu-core poppler-utils
         qt6-translations-l10n)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ -f "$root/.complete" ]; then
  # A root made before a package joined the list gets what it lacks.
  manquants=()
  for p in "${paquets[@]}"; do
    $SUDO chroot "$root" dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
  done
  ((${#manquants[@]})) || exit 0
  $SUDO mount -t proc proc "$root/proc"
  trap '$SUDO umount -l "$root/proc"' EXIT
  $SUDO chroot "$root" apt-get update -q >>"$root.log" 2>&1
  $SUDO chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${manquants[@]}" \
    >>"$root.log" 2>&1 || { tail -20 "$root.log"; exit 1; }
  $SUDO chroot "$root" apt-get clean
  exit 0
fi
if ! command -v debootstrap >/dev/null; then
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends debootstrap
fi
if [ -e "$root" ] && [ ! -f "$root/.complete" ]; then
  # An unfinished root from an interrupted attempt: start again.
  for m in "$root"/proc "$root"/tmp "$root"/work; do mountpoint -q "$m" 2>/dev/null && $SUDO umount -l "$m"; done
  $SUDO rm -rf --one-file-system "$root"
fi
mkdir -p "$(dirname "$root")"
# The machine's own mirror, read from its apt sources in whichever form they are.
. "$(dirname "$0")/../scripts/depot-debian.sh"
miroir=${MSP_DEBIAN_MIROIR:-$(depot_miroir)}
[ -n "$miroir" ] || { echo "racine-fb4.sh: no Debian mirror in the sources of /etc/apt (or set MSP_DEBIAN_MIROIR)" >&2; exit 1; }
$SUDO debootstrap --variant=minbase trixie "$root" "$miroir" >"$root.log" 2>&1 || { tail -20 "$root.log"; exit 1; }
printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$root/usr/sbin/policy-rc.d" >/dev/null
$SUDO chmod 755 "$root/usr/sbin/policy-rc.d"
# The server package's scripts read /proc (a new UUID for the security database).
$SUDO mount -t proc proc "$root/proc"
trap '$SUDO umount -l "$root/proc"' EXIT
$SUDO chroot "$root" apt-get update -q >>"$root.log" 2>&1
$SUDO chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${paquets[@]}" \
  >>"$root.log" 2>&1 || { tail -20 "$root.log"; exit 1; }
$SUDO chroot "$root" apt-get clean
$SUDO touch "$root/.complete"

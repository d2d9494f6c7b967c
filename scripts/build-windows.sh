#!/usr/bin/env bash
# The Windows build (x86_64, MinGW-w64's posix compilers), cross-built here: the program and the
# test suites that need no database, into build-windows/ (or $MSP_BUILD_WINDOWS_DIR).
# Installs what it needs (the toolchain, Wine, zip, Xvfb) and Qt for MinGW of the version of the
# machine's qt6-base-dev (scripts/qt-mingw.sh --dossier: /opt/qtmingw for Debian 12's 6.4): from
# the archive of that version in ../shared/windows/ beside the repository when it is there, else
# built from Debian's own Qt source (scripts/qt-mingw.sh, about 20 minutes on 2 cores, once).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${MSP_BUILD_WINDOWS_DIR:-$top/build-windows}

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools wine zip xvfb xauth
          imagemagick firebird-dev cmake ninja-build qt6-base-dev qt6-base-dev-tools qt6-translations-l10n)
# Debian 12 packages the 64-bit loader apart (wine64); Debian 13's wine holds it.
if apt-cache show wine64 >/dev/null 2>&1; then packages+=(wine64); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

qt=$(bash "$top/scripts/qt-mingw.sh" --dossier)
if [ ! -x "$qt/prefix/bin/qt-cmake" ]; then
  # The archive: $MSP_QT_MINGW_ARCHIVE, else the one of the machine's Qt version beside the
  # repository; it unpacks to /opt/qtmingw, the folder its CMake files name.
  version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
  version=${version#*:}
  archive=${MSP_QT_MINGW_ARCHIVE:-$top/../shared/windows/qt${version%%[+~-]*}-mingw64.tar.xz}
  if [ "$qt" = /opt/qtmingw ] && [ -r "$archive" ]; then
    echo "Qt for MinGW: $archive"
    $SUDO tar xJf "$archive" -C /opt
  else
    echo "Qt for MinGW: no archive of Qt ${version%%[+~-]*} (../shared/windows/ nor MSP_QT_MINGW_ARCHIVE), built from Debian's source"
    $SUDO bash "$top/scripts/qt-mingw.sh"
  fi
fi

# The Firebird headers are plain declarations (the library itself is loaded at run time); they
# are taken apart from /usr/include, whose C library headers are Linux's.
entetes=$build/firebird-entetes
mkdir -p "$entetes"
cp -a /usr/include/firebird /usr/include/ibase.h /usr/include/iberror.h "$entetes/"   # their dates kept: no rebuild
lanceur=()
if command -v ccache >/dev/null; then
  lanceur=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
"$qt/prefix/bin/qt-cmake" -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
  -DMSP_FIREBIRD_INCLUDE="$entetes" -DMSP_BUILD_BENCH=OFF -DMSP_BUILD_TOOLS=OFF \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$top/scripts/wine-lancer.sh" "${lanceur[@]}" "$@" >/dev/null
nice -n 10 cmake --build "$build" -j "${MSP_JOBS:-2}"

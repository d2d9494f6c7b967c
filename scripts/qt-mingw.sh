#!/usr/bin/env bash
# Qt for 64-bit Windows (MinGW-w64), built from Debian's own qt6-base source package of the
# version of the machine's qt6-base-dev (whose moc, rcc and uic it uses: host tools and target
# must match), when no prepared archive is at hand (scripts/build-windows.sh calls it then).
# Debian packages no Qt for MinGW. About 17 minutes of 2 cores (1,930 s of CPU time); as root.
#   qt-mingw.sh            builds the kit into its folder, once
#   qt-mingw.sh --dossier  prints the kit's folder for the machine's Qt: /opt/qtmingw for Qt 6.4
#                          (Debian 12's kit, where the prepared archive unpacks), /opt/qtmingw-X.Y.Z
#                          for any other version (Debian 13: 6.8); $MSP_QT_MINGW_DIR when set
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# The machine's qt6-base-dev, as its source package's version (6.4.2+dfsg-10), and Qt's (6.4.2).
version_source() { dpkg-query -W -f='${source:Version}' qt6-base-dev 2>/dev/null || true; }
dossier() {
  local v=${1#*:}
  v=${v%%[+~-]*}
  if [ -n "${MSP_QT_MINGW_DIR:-}" ]; then echo "$MSP_QT_MINGW_DIR"
  elif [ -z "$v" ] || [[ $v == 6.4.* ]]; then echo /opt/qtmingw
  else echo "/opt/qtmingw-$v"
  fi
}
if [ "${1:-}" = --dossier ]; then
  dossier "$(version_source)"
  exit 0
fi

DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools dpkg-dev cmake ninja-build \
  qt6-base-dev qt6-base-dev-tools
update-alternatives --set x86_64-w64-mingw32-gcc /usr/bin/x86_64-w64-mingw32-gcc-posix
update-alternatives --set x86_64-w64-mingw32-g++ /usr/bin/x86_64-w64-mingw32-g++-posix
version=$(version_source)
qt=$(dossier "$version")
[ -x "$qt/prefix/bin/qt-cmake" ] && exit 0

travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
chmod 755 "$travail"          # apt's download user writes here
# The source from the machine's own mirror and suites: source entries beside its binary ones, in
# the form its sources have.
. "$top/scripts/depot-debian.sh"
depot_ajouter_sources
apt-get update -q
(cd "$travail" && apt-get source --download-only "qt6-base=$version" && dpkg-source -x qt6-base_*.dsc source)
src=$travail/source

# With OpenGL and Direct2D off, two spots of the Windows platform plugin still use them (6.4);
# where a version has them mended already, the lines are not there and nothing changes.
sed -i '/^static inline bool isSoftwareGl()$/,/^}$/ s/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
  "$src/src/plugins/platforms/windows/qwindowswindow.cpp"
sed -i 's/QT_CONFIG(directwrite3) *$/QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
  "$src/src/plugins/platforms/windows/qwindowsintegration.cpp"
# From 6.8 the font database keeps a font file loader whose class exists only with Direct2D,
# under a test of DirectWrite alone: the member and its reset take Direct2D's test too (6.4 has
# neither line).
for f in "$src/src/gui/text/windows/qwindowsfontdatabasebase_p.h" "$src/src/gui/text/windows/qwindowsfontdatabasebase.cpp"; do
  sed -i '/^#if QT_CONFIG(directwrite)$/{N; s/^#if QT_CONFIG(directwrite)\n\(.*m_fontFileLoader\)/#if QT_CONFIG(directwrite) \&\& QT_CONFIG(direct2d)\n\1/}' "$f"
done

mkdir -p "$qt"
cat >"$qt/toolchain-mingw64.cmake" <<CMAKE
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   /usr/bin/\${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/\${TOOLCHAIN_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER  /usr/bin/\${TOOLCHAIN_PREFIX}-windres)
set(CMAKE_AR /usr/bin/\${TOOLCHAIN_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/\${TOOLCHAIN_PREFIX}-ranlib CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/\${TOOLCHAIN_PREFIX} $qt/prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
CMAKE

# Debian's repack removes 3rdparty/wintab: the tablet feature must be off.
cmake -S "$src" -B "$travail/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$qt/toolchain-mingw64.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$qt/prefix" -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DFEATURE_opengl=OFF -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF \
  -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF -DFEATURE_icu=OFF -DFEATURE_tabletevent=OFF \
  -DFEATURE_direct2d=OFF -DFEATURE_vulkan=OFF -DFEATURE_jpeg=OFF -DFEATURE_zstd=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_doubleconversion=OFF \
  -DFEATURE_pkg_config=OFF
nice -n 10 ninja -C "$travail/build" -j "${MSP_JOBS:-2}"
# Installed aside, then moved in whole: a run cut short leaves no kit that looks complete.
DESTDIR=$travail/installe cmake --install "$travail/build" >/dev/null
rm -rf "$qt/prefix"
mv "$travail/installe$qt/prefix" "$qt/prefix"
echo "Qt $version for MinGW: $qt/prefix"

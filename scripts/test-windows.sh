#!/usr/bin/env bash
# The Windows part of the test command (scripts/test.sh runs it after the Linux suite): the cross
# build (scripts/build-windows.sh), then under Wine, in a Wine prefix of the build folder made
# once: every test suite (ctest in build-windows/, label wine), and the program itself as a
# person starts it (scripts/test-wine-programme.sh), its command line compared with the Linux
# build's and its window under Xvfb. The Windows client library (fbclient.dll, no embedded
# engine) stands beside the test programs: the suites that need a database reach it through the
# Linux Firebird server (testdb/fbserver.sh) and the Linux build's club test database. The
# suites that need what only Linux has are listed with their reason, not run.
#   MSP_BUILD_DIR: the Linux build (default build/), for its club test database and program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${MSP_BUILD_WINDOWS_DIR:-$top/build-windows}
linux=${MSP_BUILD_DIR:-$top/build}
debut=$(date +%s)
client=/opt/fbclient-mingw

# The Windows client library and its messages into $client: from the archive in
# ../shared/windows/ beside the repository when it is there, else built from Debian's own
# Firebird source (scripts/fbclient-mingw.sh).
client_firebird() {
  [ -f "$client/fbclient.dll" ] && [ -f "$client/firebird.msg" ] && return 0
  local archive=${MSP_FBCLIENT_MINGW_ARCHIVE:-} a
  for a in "$(cd "$top/.." && pwd)"/shared/windows/fbclient-*-mingw64.tar.xz; do
    if [ -z "$archive" ] && [ -r "$a" ]; then archive=$a; fi
  done
  if [ -n "$archive" ]; then
    echo "Firebird client for Windows: $archive"
    mkdir -p "$client"
    tar xJf "$archive" -C "$client" ./fbclient.dll ./firebird.msg
  else
    bash "$top/scripts/fbclient-mingw.sh"
  fi
}

# The club test database that the Linux suite's fixture made; made here when it is missing.
testdb=$linux/testdb/club-test.fdb
if [ ! -f "$testdb" ]; then
  FIREBIRD_LOCK=$linux/test-work/firebird-lock MSP_TESTDB_GENERER=$linux/testdb/testdb-generer \
    bash "$top/testdb/make-testdb.sh" "$testdb" 500 1
fi
client_firebird
bash "$top/scripts/build-windows.sh" -DMSP_TESTDB_LINUX="$testdb" -DMSP_FBCLIENT_MINGW="$client"
export WINEPREFIX=$build/wine
export WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Wine prefix: $WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
fi
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
status=0
# The Linux server of the tests (the suite's fixture stopped its own), stopped at the end.
serveur=$build/test-work/fbserver
bash "$top/testdb/fbserver.sh" start "$serveur"
trap 'bash "$top/testdb/fbserver.sh" stop "$serveur" >/dev/null; wineserver -k 2>/dev/null || true' EXIT
# Wine's server and services started once, apart from the suites' output: started by a suite,
# they would hold its output open, and CTest would wait for them.
wineserver -p >/dev/null 2>&1 </dev/null || true   # already running: kept
"$wine" cmd /c exit >/dev/null 2>&1 </dev/null || true
(cd "$build" && ctest --output-on-failure -j 2 --timeout 300) || status=1
echo "Not run under Wine, with the reason:"
sed 's/^/  /' "$build/suites-linux.txt"
MSP_LINUX_PROGRAMME=$linux/module-special bash "$top/scripts/test-wine-programme.sh" "$build" || status=1
# The package: made, unpacked into a Program folder and started with nothing but what it holds.
paquet=$(mktemp -d)
if bash "$top/scripts/package-windows.sh" "$paquet/module-special.zip" >/dev/null \
   && mkdir -p "$paquet/Zelto/Program" && (cd "$paquet/Zelto/Program" && unzip -q ../../module-special.zip) \
   && [ -f "$paquet/Zelto/Program/translations/qtbase_fr.qm" ] \
   && [ "$(cd "$paquet/Zelto/Program" && "$wine" module-special.exe --version | tr -d '\r')" = "module-special 1.1.1.45" ] \
   && [ "$(cd "$paquet/Zelto/Program" && "$wine" module-special.exe --config | tr -d '\r' | sed -n 's/^Fichier=//p')" \
        = "Z:${paquet//\//\\}\\Zelto\\Program\\zeltoQ58.conf" ]; then
  echo "ok    the package, unpacked and started on its own"
else
  echo "ÉCHEC the package, unpacked and started on its own" >&2
  status=1
fi
rm -rf "$paquet"
wineserver -k 2>/dev/null || true
echo "Windows part: $(( $(date +%s) - debut )) s"
exit "$status"

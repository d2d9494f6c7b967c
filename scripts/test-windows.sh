#!/usr/bin/env bash
# The Windows part of the test command (scripts/test.sh runs it after the Linux suite): the cross
# build (scripts/build-windows.sh), then under Wine, in a Wine prefix of the build folder made
# once: every test suite that needs no database (ctest in build-windows/, label wine), and the
# program itself as a person starts it (scripts/test-wine-programme.sh): its command line and its
# window under Xvfb. Wine has no Firebird client library: the suites that need one are listed,
# not run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${MSP_BUILD_WINDOWS_DIR:-$top/build-windows}
bash "$top/scripts/build-windows.sh"
export WINEPREFIX=$build/wine
export WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Wine prefix: $WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
fi
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
status=0
(cd "$build" && ctest --output-on-failure -j 2 --timeout 300) || status=1
echo "Not run under Wine (they need a Firebird database or client library): $(tr '\n' ' ' < "$build/suites-linux.txt")"
bash "$top/scripts/test-wine-programme.sh" "$build" || status=1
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
exit "$status"

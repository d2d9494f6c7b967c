#!/usr/bin/env bash
# Runs a program of the Windows build under Wine (CTest's emulator for build-windows/, and by
# hand: scripts/wine-lancer.sh build-windows/module-special.exe --config). Qt and the MinGW
# runtime are found through WINEPATH, so nothing is copied beside the programs. Wine keeps the
# QT_* variables of Linux from the Windows process, and Qt's messages and QtTest's log go to the
# debugger's channel there: the variables are set again inside cmd, with the log on standard
# error. The program's exit code is kept.
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-$HOME/.wine-msp}
export WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=${WINEDEBUG:--all}
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1 || true
fi
windows() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
runtime=(/usr/lib/gcc/x86_64-w64-mingw32/*-posix)
qt=$(bash "$(dirname "$0")/qt-mingw.sh" --dossier)/prefix
WINEPATH="$(windows "$qt/bin");$(windows "${runtime[0]}");$(windows /usr/x86_64-w64-mingw32/lib)"
export WINEPATH
programme=$1
shift
# A batch file sets the variables and hands the arguments on as Wine quoted them (%*): inside
# "cmd /c" itself a quoted argument would keep its quotes.
lot=$(mktemp --suffix=.bat)
trap 'rm -f "$lot"' EXIT
{
  echo "@set QT_FORCE_STDERR_LOGGING=1"
  while IFS='=' read -r nom _; do
    [[ $nom == QT_* ]] && echo "@set $nom=${!nom}"
  done < <(env)
  # Wine sets TEMP and TMP from its prefix: MSP_TEMP_WINE puts them on Z: (a folder that the
  # Linux side, a server among others, can name).
  if [ -n "${MSP_TEMP_WINE:-}" ]; then
    mkdir -p "$MSP_TEMP_WINE"
    echo "@set TEMP=$(windows "$MSP_TEMP_WINE")"
    echo "@set TMP=$(windows "$MSP_TEMP_WINE")"
  fi
  # And LOCALAPPDATA (journals, run logs) from MSP_DONNEES_WINE: one folder per caller, not the
  # prefix's, which every run of the tests would share.
  if [ -n "${MSP_DONNEES_WINE:-}" ]; then
    mkdir -p "$MSP_DONNEES_WINE"
    echo "@set LOCALAPPDATA=$(windows "$MSP_DONNEES_WINE")"
  fi
  echo "@$(windows "$(realpath "$programme")") %*"
  echo "@exit /b %errorlevel%"
} | sed 's/$/\r/' >"$lot"
"$wine" cmd /c "$(windows "$lot")" "$@"

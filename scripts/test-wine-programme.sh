#!/usr/bin/env bash
# The Windows program under Wine as a person starts it, without a database (Wine has no
# Firebird client library): --version, --help, --config with Windows paths, a start without a
# client library and with a broken one, then the window under Xvfb, painted, with its start-up
# failure box; its picture goes to build-windows/fenetre-wine.png (docs/fenetre-wine.png in the
# README).   bash scripts/test-wine-programme.sh [build-windows]
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$top/build-windows}")
lancer=$top/scripts/wine-lancer.sh
exe=$build/module-special.exe
export WINEPREFIX=${WINEPREFIX:-$build/wine}
unset QT_QPA_PLATFORM
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
windows() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
echecs=0
verifier() {   # NAME CONDITION...
  local nom=$1
  shift
  if "$@"; then echo "ok    $nom"; else echo "ÉCHEC $nom" >&2; echecs=$((echecs + 1)); fi
}
contient() { grep -qF -- "$2" "$1"; }
# Runs the program: standard output and error in $travail/sortie and $travail/erreur (CR LF
# line ends turned into LF), exit code in $code.
executer() {
  "$lancer" "$exe" "$@" >"$travail/sortie.brut" 2>"$travail/erreur.brut" </dev/null
  code=$?
  tr -d '\r' <"$travail/sortie.brut" >"$travail/sortie"
  tr -d '\r' <"$travail/erreur.brut" >"$travail/erreur"
}

executer --version
verifier "--version" [ "$code" = 0 ] && [ "$(cat "$travail/sortie")" = "module-special 1.1.1.45" ]
executer --help
verifier "--help" [ "$code" = 0 ] && contient "$travail/sortie" "Usage : module-special"
executer --inconnue
verifier "an unknown option: usage, exit 64" [ "$code" = 64 ]

club=$travail/Club
mkdir -p "$club/Program"
racine=$(windows "$club")
executer --racine "$racine\\Program" --config
verifier "--config: exit 0" [ "$code" = 0 ]
verifier "--config: the root in Windows form" contient "$travail/sortie" "Racine=$racine\\"
verifier "--config: the file in Program" contient "$travail/sortie" "Fichier=$racine\\Program\\zeltoQ58.conf"
verifier "--config: the file created" [ -f "$club/Program/zeltoQ58.conf" ]
verifier "--config: the temporary folder from TEMP" grep -qE '^Temporaire=C:\\users\\[^\\]+\\Temp\\ZeltoSystem\\$' "$travail/sortie"

printf 'SELECT 1 FROM RDB$DATABASE;\n' >"$travail/essai.sql"
sed -i 's/^Centre=.*//' "$club/Program/zeltoQ58.conf"
printf 'Centre=1001\n' >>"$club/Program/zeltoQ58.conf"
executer --racine "$racine\\Program" --script "$(windows "$travail/essai.sql")"
verifier "no client library: exit 2" [ "$code" = 2 ]
verifier "no client library: gds32.dll asked for" contient "$travail/erreur" '"gds32.dll"'
verifier "no client library: the system's code 126" contient "$travail/erreur" "(Code : 126)"
verifier "no client library: fbclient.dll named" \
  contient "$travail/erreur" 'Cause possible : fichier "fbclient.dll" manquant ou version incorrecte.'
echo "pas une bibliothèque" >"$club/Program/fbclient.dll"
executer --racine "$racine\\Program" --script "$(windows "$travail/essai.sql")"
verifier "a broken fbclient.dll beside: exit 2" [ "$code" = 2 ]
verifier "a broken fbclient.dll beside: loaded by its full path" \
  contient "$travail/erreur" "\"$racine\\Program\\fbclient.dll\""
verifier "a broken fbclient.dll beside: fbclient.dll named" contient "$travail/erreur" 'fichier "fbclient.dll" manquant'
rm "$club/Program/fbclient.dll"

# The window: painted under Xvfb, then its start-up failure box, with the library missing.
if command -v xvfb-run >/dev/null && command -v xwininfo >/dev/null && command -v import >/dev/null; then
  verifier "the window and its start-up failure box under Xvfb" \
    xvfb-run -a -s "-screen 0 1024x768x24" bash "$top/scripts/fenetre-wine.sh" "$exe" "$racine\\Program" \
    "$build/fenetre-wine.png" "$travail"
  [ -s "$build/fenetre-wine.png" ] && echo "      picture: $build/fenetre-wine.png"
else
  echo "ÉCHEC the window under Xvfb: xvfb-run, xwininfo (x11-utils) or import (imagemagick) missing" >&2
  echecs=$((echecs + 1))
fi

echo "Program under Wine: $echecs failure(s)"
[ "$echecs" = 0 ]

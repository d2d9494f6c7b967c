#!/usr/bin/env bash
# Inside xvfb-run (scripts/test-wine-programme.sh): starts the Windows program's window under
# Wine, waits for it and for its start-up failure box (no client library beside it), or, with
# TITLE, for the window connected (TITLE its title) and no box; takes a picture of the screen,
# then ends the program. Exit 0 when what was awaited was seen.
#   fenetre-wine.sh EXE RACINE-WINDOWS PICTURE WORK-FOLDER [TITLE]
set -uo pipefail
exe=$1 racine=$2 image=$3 travail=$4 titre=${5:-}
lancer=$(dirname "$0")/wine-lancer.sh
unset QT_QPA_PLATFORM
# A Wine session started without a display (the command-line checks) would keep the windows
# off this one.
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
"$lancer" "$exe" --racine "$racine" >"$travail/fenetre.log" 2>&1 &
pid=$!
fenetre=0 boite=0
for _ in $(seq 1 120); do
  xwininfo -root -children >"$travail/fenetres" 2>/dev/null
  fenetre=$(grep -c '"Module spécial"' "$travail/fenetres")
  # Any other titled window of the program: the box (the main window's title is the program's).
  boite=$(grep -E '^ +0x[0-9a-f]+ "[^"]+"' "$travail/fenetres" | grep -vc '"Module spécial\|"Default IME"\|"Wine')
  if [ -n "$titre" ]; then
    fenetre=$(grep -cF "\"$titre\"" "$travail/fenetres")
    [ "$fenetre" -ge 1 ] && break
  fi
  [ "$fenetre" -ge 1 ] && [ "$boite" -ge 1 ] && break
  sleep 0.5
done
sleep 1
import -window root "$image" 2>/dev/null
cat "$travail/fenetres"
kill "$pid" 2>/dev/null
wineserver -k 2>/dev/null
if [ -n "$titre" ]; then
  [ "$fenetre" -ge 1 ] && [ "$boite" = 0 ]
else
  [ "$fenetre" -ge 1 ] && [ "$boite" -ge 1 ]
fi

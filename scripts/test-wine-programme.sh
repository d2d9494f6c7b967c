#!/usr/bin/env bash
# The Windows program under Wine as a person starts it: --version, --help, --config with Windows
# paths, a start without a client library and with a broken one; then, with fbclient.dll
# beside it, every command against the Linux Firebird server compared with the Linux build's;
# then the window under Xvfb, painted, without the library and connected.
#   bash scripts/test-wine-programme.sh [build-windows]
# MSP_LINUX_PROGRAMME (default build/module-special), MSP_TESTDB (its build's club test
# database), MSP_FBSERVER (host/port, default 127.0.0.1/3050).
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
  MSP_DONNEES_WINE=$travail/donnees-win "$lancer" "$exe" "$@" >"$travail/sortie.brut" 2>"$travail/erreur.brut" </dev/null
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

# Against the Linux Firebird server, with fbclient.dll and firebird.msg beside the configuration
# (as a club installs them): each command on a copy of the club test database, and the Linux
# build's program ($MSP_LINUX_PROGRAMME) on another copy through the same server; both print the
# same lines once paths, dates and times are set aside, and leave the same files.
linux=${MSP_LINUX_PROGRAMME:-$top/build/module-special}
testdb=${MSP_TESTDB:-$(dirname "$linux")/testdb/club-test.fdb}
serveur=${MSP_FBSERVER:-127.0.0.1/3050}
connecte=0
if [ -x "$linux" ] && [ -f "$testdb" ] && [ -f "$build/fbclient.dll" ] && (exec 3<>"/dev/tcp/${serveur%/*}/${serveur#*/}") 2>/dev/null; then
  connecte=1
  cp "$build/fbclient.dll" "$build/firebird.msg" "$club/Program/"
  mkdir -p "$travail/Linux/Program" "$travail/commun"
  for cote in win lin; do cp "$testdb" "$travail/$cote.fdb"; done
  configuration() {   # FILE DATABASE
    printf '[Configuration]\r\nServeur=0\r\n[Serveur0]\r\nIPServeur=%s\r\nPortDonnee=%s\r\nAlias=%s\r\nCentre=1001\r\nNom=TEST\r\n' \
      "${serveur%/*}" "${serveur#*/}" "$2" >"$1"
  }
  configuration "$club/Program/zeltoQ58.conf" "$travail/win.fdb"
  configuration "$travail/Linux/Program/zeltoQ58.conf" "$travail/lin.fdb"
  printf 'SELECT COUNT(*) FROM CLIENTS;\nUPDATE CLIENTS SET CLI_NOM = CLI_NOM WHERE CLI_ID < 0;\nSELECT * FROM TABLE_ABSENTE;\nSELECT 1 FROM RDB$DATABASE;\n' >"$travail/commun/essai.sql"
  printf '[Selection]\nrgSource=2\n[Options]\ncbIncPrel=1\nedtDateInc=2026-12-01\nedtDate2Inc=2026-12-31\ncbMsg=1\nMemo1=Bonjour\ncbCreate=1\ncbArticle=209\ncbModes=4\nedtDateEch=2027-01-05\n' >"$travail/commun/lot.ini"
  printf '1\r\n2\r\n3\r\n900001\r\n' >"$travail/commun/clients.csv"
  # A job whose selection is a CSV file, its path written as each system writes it.
  lot_csv() { printf '[Selection]\nrgSource=0\nJvFilenameEdit1=%s\n[Options]\ncbMsg=1\nMemo1=Liste\n' "$1"; }
  lot_csv "$(windows "$travail/commun/clients.csv")" >"$travail/commun/csv-win.ini"
  lot_csv "$travail/commun/clients.csv" >"$travail/commun/csv-lin.ini"
  # Lines with paths, dates and times set aside (each system's spelling of the same folders).
  # Qt's own note on Linux when the session has no runtime folder (a root shell, cron) is the
  # Linux side's alone, and Wine's refusal of Qt's DPI setting the Windows side's.
  normaliser() {
    tr -d '\r' | grep -v -e '^QStandardPaths: XDG_RUNTIME_DIR not set' -e '^qt\.qpa\.windows: SetProcessDpiAwarenessContext' | sed -E \
      -e "s#Z:[\\/]#/#g" -e 's#\\#/#g' \
      -e "s#$travail/(Club|Linux)/Program#RACINE#g" -e "s#$travail/(win|lin)\\.fdb#BASE#g" \
      -e "s#$travail/commun/(csv-)?(win|lin)#COMMUN/X#g" -e "s#$travail/maison-lin/[^ \"]*#PROFIL#g" -e "s#$travail/donnees-win/[^ \"]*#PROFIL#g" \
      -e "s#$travail/([a-z]+)-(win|lin)#TRAVAIL/\1-X#g" -e "s#$travail#TRAVAIL#g" \
      -e 's#[A-Za-z]:/users/[^/]+/[^ "]*#PROFIL#g' -e 's#/(root|home)/[^ "]*#PROFIL#g' \
      -e 's#[0-9]{1,4}[/.-][0-9]{1,2}[/.-][0-9]{2,4}#DATE#g' -e 's#[0-9]{1,2} [A-Z][a-z]{2} [0-9]{4}#DATE#g' \
      -e 's#[0-9]{1,2}:[0-9]{2}(:[0-9]{2})?( ?[AP]M)?#HEURE#g' -e 's#[0-9]+([.,][0-9]+)? ?(s|ms|secondes?)\b#DUREE#g'
  }
  # Runs a command on both sides (arguments: @ for the side's own name, win or lin), then
  # compares exit codes and outputs.
  comparer() {   # NAME ARGUMENTS...
    local nom=$1 a args_win=() args_lin=()
    shift
    for a in "$@"; do
      args_lin+=("$(a=${a//@J/${journal_lin:-}}; printf '%s' "${a//@/lin}")")
      a=${a//@J/${journal_win:-}}
      a=${a//@/win}
      case $a in "$travail"/*) a=$(windows "$a") ;; esac
      args_win+=("$a")
    done
    executer --racine "$racine\\Program" "${args_win[@]}"
    local code_win=$code
    cp "$travail/sortie" "$travail/$nom.win.brut"
    normaliser <"$travail/sortie" >"$travail/$nom.win.sortie"
    normaliser <"$travail/erreur" >"$travail/$nom.win.erreur"
    HOME=$travail/maison-lin TEMP=$travail/temp-lin "$linux" --racine "$travail/Linux/Program" "${args_lin[@]}" \
      >"$travail/lin.sortie" 2>"$travail/lin.erreur" </dev/null
    local code_lin=$?
    tr -d '\r' <"$travail/lin.sortie" >"$travail/$nom.lin.brut"
    normaliser <"$travail/lin.sortie" >"$travail/$nom.lin.sortie"
    normaliser <"$travail/lin.erreur" >"$travail/$nom.lin.erreur"
    if [ "$code_win" = "$code_lin" ] && cmp -s "$travail/$nom.win.sortie" "$travail/$nom.lin.sortie" \
       && cmp -s "$travail/$nom.win.erreur" "$travail/$nom.lin.erreur"; then
      echo "ok    $nom: as the Linux build (exit $code_win, $(wc -l <"$travail/$nom.win.sortie") lines)"
    else
      echo "ÉCHEC $nom: Windows exit $code_win, Linux exit $code_lin" >&2
      diff "$travail/$nom.lin.sortie" "$travail/$nom.win.sortie" >&2
      diff "$travail/$nom.lin.erreur" "$travail/$nom.win.erreur" >&2
      echecs=$((echecs + 1))
    fi
  }
  mkdir -p "$travail/maison-lin" "$travail/temp-lin"
  comparer "--script" --script "$travail/commun/essai.sql"
  comparer "--batch --simuler" --batch "$travail/commun/lot.ini" --simuler
  comparer "--batch --simuler --apercu" --batch "$travail/commun/lot.ini" --simuler --apercu "$travail/apercu-@.csv"
  verifier "--apercu: the same preview file" cmp -s "$travail/apercu-win.csv" "$travail/apercu-lin.csv"
  comparer "--batch, a CSV selection" --batch "$travail/commun/csv-@.ini" --yes
  comparer "--batch --yes" --batch "$travail/commun/lot.ini" --yes
  comparer "--doublons" --doublons "$travail/doublons-@.csv"
  verifier "--doublons: the same file" cmp -s "$travail/doublons-win.csv" "$travail/doublons-lin.csv"
  journal_win=$(sed -n 's/^Journal d.annulation : //p' "$travail/--batch --yes.win.brut" | head -n1)
  journal_lin=$(sed -n 's/^Journal d.annulation : //p' "$travail/--batch --yes.lin.brut" | head -n1)
  verifier "--batch --yes: an undo journal on each side" [ -n "$journal_win" ] && [ -n "$journal_lin" ]
  comparer "--annuler --simuler" --annuler "@J" --simuler
  comparer "--annuler" --annuler "@J"
  # The history of each side's journals, then the run's report: its text, read back by
  # pdftotext on Linux, the same from both builds (one word a line: each system has its own
  # fonts, so its own line breaks). The machine's name is Wine's on one side.
  comparer "--historique" --historique
  comparer "--rapport" --rapport "@J" "$travail/rapport-@.pdf"
  for c in win lin; do
    pdftotext "$travail/rapport-$c.pdf" - 2>/dev/null | normaliser | grep -v '^Poste : ' \
      | tr -s ' \n\f' '\n\n\n' >"$travail/rapport-$c.txt"
  done
  verifier "--rapport: a PDF with the run's state" contient "$travail/rapport-win.txt" "défait"
  verifier "--rapport: the PDF's text as the Linux build's" diff "$travail/rapport-lin.txt" "$travail/rapport-win.txt"
else
  echo "ÉCHEC the program against the server: the Linux build ($linux), its club test database, fbclient.dll beside the Windows build or the server ($serveur) missing" >&2
  echecs=$((echecs + 1))
fi

# The window under Xvfb, painted: with the library missing, its start-up failure box; connected
# to the server, its title naming the centre, the server and the entry, and no box. The
# connected one's picture goes to build-windows/fenetre-wine.png (docs/fenetre-wine.png in the
# README).
if command -v xvfb-run >/dev/null && command -v xwininfo >/dev/null && command -v import >/dev/null; then
  mkdir -p "$travail/SansClient/Program"
  executer --racine "$(windows "$travail/SansClient")\\Program" --config
  verifier "the window and its start-up failure box under Xvfb, no client library" \
    xvfb-run -a -s "-screen 0 1024x768x24" bash "$top/scripts/fenetre-wine.sh" "$exe" "$(windows "$travail/SansClient")\\Program" \
    "$travail/sans-client.png" "$travail"
  if [ "$connecte" = 1 ]; then
    verifier "the window connected under Xvfb" \
      xvfb-run -a -s "-screen 0 1024x768x24" bash "$top/scripts/fenetre-wine.sh" "$exe" "$racine\\Program" \
      "$build/fenetre-wine.png" "$travail" "Module spécial [1001 - ${serveur%/*} - TEST]"
    [ -s "$build/fenetre-wine.png" ] && echo "      picture: $build/fenetre-wine.png"
  fi
else
  echo "ÉCHEC the window under Xvfb: xvfb-run, xwininfo (x11-utils) or import (imagemagick) missing" >&2
  echecs=$((echecs + 1))
fi

echo "Program under Wine: $echecs failure(s)"
[ "$echecs" = 0 ]

#!/usr/bin/env bash
# What listing the run history costs: builds the club test database with 10,000 clients, runs the
# six operations on all of them through "--batch" (embedded engine), then fills a journal folder
# with 500 copies of that run's journal (hard links, so that the disk holds it once) and times
# "--historique" over it, against reading every byte of the folder (cat) and against the same
# command over an empty folder (the connection's own cost). Prints the journal's size, each time
# and the ratios, the time per hundred journals against its target. Not a test: it asserts nothing.
#
#   historique.sh [WORKDIR]
#
# Needs the build (build/ or $MSP_BUILD_DIR). About 1 GB of WORKDIR.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${MSP_BUILD_DIR:-$top/build}
work=${1:-$(mktemp -d)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
[ -x "$build/module-special" ] && [ -x "$build/testdb/testdb-generer" ] || {
  echo "build first: cmake --build $build --target module-special testdb-generer" >&2; exit 1; }
export MSP_TESTDB_GENERER=$build/testdb/testdb-generer
export MSP_TESTDB_TODAY=2026-12-10   # the job's dates fall where the generated data has debits
export FIREBIRD_LOCK=$work/lock
mkdir -p "$FIREBIRD_LOCK"
copies=${MSP_BENCH_JOURNAUX:-500}

source "$top/bench/lot-commun.sh"


db=$work/historique-10000.fdb
[ -f "$work/modele-10000.fdb" ] || bash "$top/testdb/make-testdb.sh" "$work/modele-10000.fdb" 10000 1 >/dev/null
cp "$work/modele-10000.fdb" "$db"
echo "SELECT CLI_ID FROM CLIENTS ORDER BY CLI_ID;" | isql-fb -q -user SYSDBA "$db" \
  | awk 'NF == 1 && $1 ~ /^[0-9]+$/ { printf "%s\r\n", $1 }' >"$work/clients.csv"
root=$work/racine
home=$work/home
rm -rf "$home" "$work/temp"
mkdir -p "$home" "$work/temp"
ecrire_conf "$root" "$db" "$work/temp"
ecrire_lot "$work/lot.ini" "$work/clients.csv"
lancer() { HOME=$home XDG_DATA_HOME=$home/.local/share "$build/module-special" --racine "$root/Program" "$@"; }
lancer --batch "$work/lot.ini" --yes >"$work/sortie-lot.txt" 2>"$work/erreurs-lot.txt" || {
  rc=$?; ((rc == 3)) || { echo "--batch exited $rc" >&2; cat "$work/erreurs-lot.txt" >&2; exit 1; }; }
journal=$(sed -n "s/^Journal d'annulation : //p" "$work/sortie-lot.txt")
dossier=$home/.local/share/module-special/journaux

# Each measure: wall time and CPU time (user + system) in ms; on a shared machine the CPU time
# is the steadier of the two.
mesurer() { # mesurer OUT COMMAND...: prints "wall cpu"
  local sortie=$1; shift
  /usr/bin/time -f '%e %U %S' -o "$work/temps.txt" "$@" >"$sortie" 2>/dev/null
  awk '{ printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000 }' "$work/temps.txt"
}
export HOME=$home XDG_DATA_HOME=$home/.local/share

# The empty folder first: what the connection and the engine's start cost.
mv "$journal" "$work/journal.sql"
read -r vide vide_cpu < <(mesurer /dev/null "$build/module-special" --racine "$root/Program" --historique)
for ((i = 0; i < copies; ++i)); do
  ln "$work/journal.sql" "$dossier/$(printf 'Journal_Brevan_25%02d%02d-%02d%02d%02d.sql' $((i / 28 % 12 + 1)) $((i % 28 + 1)) $((i % 24)) $((i % 60)) $((i % 60)))"
done
cat "$dossier"/* >/dev/null   # every measure reads from the page cache
read -r octets octets_cpu < <(mesurer /dev/null sh -c 'cat "$0"/* ' "$dossier")
read -r liste liste_cpu < <(mesurer "$work/historique.csv" "$build/module-special" --racine "$root/Program" --historique)
lignes=$(($(wc -l <"$work/historique.csv") - 1))
taille=$(stat -c %s "$work/journal.sql")
awk -v n="$copies" -v l="$lignes" -v t="$taille" -v vide="$vide" -v octets="$octets" -v liste="$liste" \
    -v videc="$vide_cpu" -v octetsc="$octets_cpu" -v listec="$liste_cpu" 'BEGIN {
  printf "journal of the six operations on 10,000 clients: %.1f MB; %d journals listed of %d\n", t / 1048576, l, n
  printf "%-40s %10s %10s\n", "measure", "wall (ms)", "CPU (ms)"
  printf "%-40s %10d %10d\n", "--historique, empty folder", vide, videc
  printf "%-40s %10d %10d\n", "cat of the folder (" n " journals)", octets, octetsc
  printf "%-40s %10d %10d\n", "--historique (" n " journals)", liste, listec
  net = liste - vide; netc = listec - videc
  if (octets < 1) octets = 1
  if (octetsc < 1) octetsc = 1
  printf "ratio --historique (less the empty folder) / cat: wall %.2f, CPU %.2f\n", net / octets, netc / octetsc
  printf "per hundred journals: wall %.0f ms, CPU %.0f ms (target well under 1000)\n", net * 100 / n, netc * 100 / n
}'

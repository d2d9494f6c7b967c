#!/usr/bin/env bash
# What listing the run history costs: builds the club test database with 10,000 clients, runs the
# six operations on all of them through "--batch" (embedded engine), then fills a journal folder
# with 500 copies of that run's journal (hard links, so that the disk holds it once) and times
# "--historique" over it, against reading every byte of the folder (cat) and against the same
# command over an empty folder (the connection's own cost), then the history window's time from
# the folder's listing to its grid painted (bench/historique_fenetre). Prints the journal's size,
# each time and the ratios, the time per hundred journals and the window's time against their
# targets. Not a test: it asserts nothing.
#
#   historique.sh [WORKDIR]
#
# Needs the build (build/ or $MSP_BUILD_DIR) with the benchmarks (-DMSP_BUILD_BENCH=ON). About
# 1 GB of WORKDIR.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/bench/lot-commun.sh"
bench_debut "${1:-}"
copies=${MSP_BENCH_JOURNAUX:-500}
[ -x "$build/bench/historique_fenetre" ] || {
  echo "build first: cmake -DMSP_BUILD_BENCH=ON $build && cmake --build $build --target historique_fenetre" >&2; exit 1; }

db=$work/historique-10000.fdb
base_de 10000 "$db"
clients_csv "$db" "$work/clients.csv"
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
# The window: from the folder's listing to its grid painted with the runs in view.
fenetre=$(QT_QPA_PLATFORM=offscreen "$build/bench/historique_fenetre" "$root/Program" 2>"$work/fenetre.err" \
  | sed -n 's/^ms=\([0-9]*\) .*/\1/p')
[ -n "$fenetre" ] || { echo "historique_fenetre failed:" >&2; cat "$work/fenetre.err" >&2; exit 1; }
lignes=$(($(wc -l <"$work/historique.csv") - 1))
taille=$(stat -c %s "$work/journal.sql")
awk -v n="$copies" -v l="$lignes" -v t="$taille" -v vide="$vide" -v octets="$octets" -v liste="$liste" \
    -v videc="$vide_cpu" -v octetsc="$octets_cpu" -v listec="$liste_cpu" -v fenetre="$fenetre" 'BEGIN {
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
  printf "history window, listed and painted: %d ms wall, %.2f of the cat (target 1000 ms: %s)\n", fenetre, fenetre / octets, fenetre <= 1000 ? "met" : "MISSED"
}'

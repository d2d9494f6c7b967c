#!/usr/bin/env bash
# What an undo of a whole run costs, and its check of its own work within it: builds the club
# test database with CLIENTS clients, runs the six operations on all of them through "--batch"
# (embedded engine), then undoes the run with "--annuler" and prints the rows put back, the
# undo's wall and CPU time, and the time and share of its check of its own work before the
# commit (its line in the diagnostic log). Not a test: it asserts nothing.
#
#   annulation.sh [CLIENTS=10000] [WORKDIR]
#
# Needs the build (build/ or $MSP_BUILD_DIR). The database is built once as
# WORKDIR/modele-CLIENTS.fdb and kept (a few GB of WORKDIR for 100,000 clients).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/bench/lot-commun.sh"
n=${1:-10000}
bench_debut "${2:-}"

db=$work/annulation-$n.fdb
base_de "$n" "$db"
clients_csv "$db" "$work/clients-$n.csv"
root=$work/racine-annulation
home=$work/home-annulation
temp=$work/temp-annulation
rm -rf "$home" "$temp"
mkdir -p "$home" "$temp"
ecrire_conf "$root" "$db" "$temp"
sed -i 's/^NiveauDebug=0$/NiveauDebug=20/' "$root/Program/zeltoQ58.conf"
ecrire_lot "$work/lot-annulation.ini" "$work/clients-$n.csv"
export HOME=$home XDG_DATA_HOME=$home/.local/share

read -r run run_cpu < <(mesurer "$work/sortie-lot.txt" "$build/module-special" --racine "$root/Program" \
  --batch "$work/lot-annulation.ini" --yes)
journal=$(sed -n "s/^Journal d'annulation : //p" "$work/sortie-lot.txt")
[ -f "$journal" ] || { echo "the run wrote no journal" >&2; cat "$work/sortie-lot.txt" >&2; exit 1; }
read -r undo undo_cpu < <(mesurer "$work/sortie-annulation.txt" "$build/module-special" --racine "$root/Program" \
  --annuler "$journal")
rows=$(sed -n "s/^Annulation terminée : \([0-9]*\) ligne(s).*/\1/p" "$work/sortie-annulation.txt")
[ -n "$rows" ] || { echo "the undo did not end" >&2; cat "$work/sortie-annulation.txt" >&2; exit 1; }
check=$(cat "$temp"/*/Log*.txt 2>/dev/null | tr -d '\r' \
  | sed -n 's/.*Annulation : vérification de son propre travail en \([0-9]*\) ms.*/\1/p' | tail -n 1)
awk -v n="$n" -v rows="$rows" -v run="$run" -v undo="$undo" -v undoc="$undo_cpu" -v check="${check:-0}" 'BEGIN {
  printf "%d clients: the run %d ms wall; its undo %d ms wall, %d ms CPU, %d rows put back (%.0f per second)\n",
    n, run, undo, undoc, rows, rows * 1000 / (undo > 0 ? undo : 1)
  printf "the undo'"'"'s check of its own work before its commit: %d ms, %.1f %% of the undo\n", check, check * 100 / (undo > 0 ? undo : 1)
}'

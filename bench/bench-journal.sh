#!/usr/bin/env bash
# What the undo journal costs a run: builds the club test database with 10,000 and 100,000
# clients and runs the six operations through "--batch" (embedded engine) on all 10,000 clients
# of the first, then on 10 clients of the second, then on all of its 100,000 clients. Prints,
# measured in one run, each run's time, the time its journal took (the capture of each
# operation's rows and their writing, which every block's end line records), the ratio of the
# two, the process's peak memory with its growth from 10,000 to 100,000 clients, each against
# its target, and for each table how many of the operations' captures had to read it whole and
# what those cost (the diagnostic log's lines). Not a test: it asserts nothing.
#
#   bench-journal.sh [WORKDIR]
#
# Needs the build (build/ or $MSP_BUILD_DIR). About 5 GB of WORKDIR: each database is built once
# as WORKDIR/modele-N.fdb and kept, so that a second run in the same WORKDIR only copies it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/bench/lot-commun.sh"
bench_debut "${1:-}"

now_ms() { local t=${EPOCHREALTIME/[.,]/}; echo $((t / 1000)); }

run_batch() { # run_batch LABEL DB CSV: prints "LABEL run_ms journal_ms rows peak_kb"
  local label=$1 db=$2 csv=$3 root=$work/racine-$1 home=$work/home-$1 temp=$work/temp-$1 t0 t1
  rm -rf "$temp"
  mkdir -p "$root/Program" "$home" "$temp"
  ecrire_conf "$root" "$db" "$temp"
  # The capture's lines: how each table's rows were reached.
  sed -i 's/^NiveauDebug=0$/NiveauDebug=20/' "$root/Program/zeltoQ58.conf"
  ecrire_lot "$work/lot-$label.ini" "$csv"
  t0=$(now_ms)
  HOME=$home XDG_DATA_HOME=$home/.local/share /usr/bin/time -f %M -o "$work/rss-$label.txt" \
    "$build/module-special" --racine "$root/Program" --batch "$work/lot-$label.ini" --yes >"$work/sortie-$label.txt" 2>/dev/null
  t1=$(now_ms)
  local journal ms rows
  journal=$(sed -n "s/^Journal d'annulation : //p" "$work/sortie-$label.txt")
  ms=$(sed -n "s/^-- Fin de l'opération .*, relevées en \([0-9]*\) ms$/\1/p" "$journal" | awk '{ s += $1 } END { print s + 0 }')
  rows=$(sed -n "s/^-- Fin de l'opération [^:]* : \([0-9]*\) ligne(s).*/\1/p" "$journal" | awk '{ s += $1 } END { print s + 0 }')
  echo "$label $((t1 - t0)) $ms $rows $(tail -n 1 "$work/rss-$label.txt")"
  # "Journal mSQL1 ECHEANCIER : 12 ligne(s), par les clients[, puis lecture entière (…)], en 3 ms"
  cat "$temp"/*/Log*.txt 2>/dev/null | tr -d '\r' | sed -n 's/.*>> Journal \(mSQL[0-9]*\) \([^ ]*\) : .*ligne(s), \(.*\)$/\1 \2 \3/p' \
    | awk -v l="$label" '{ t = $2; n[t]++; ms = $NF == "ms" ? $(NF - 1) : 0; tout[t] += ms
          if ($3 != "par" || $0 ~ /lecture/) { f[t]++; fm[t] += ms } }
        END { s = ""; for (t in n) s = s sprintf(" %s %d/%d (%d/%d ms)", t, f[t] + 0, n[t], fm[t], tout[t])
              print l ":" s }' >>"$work/replis.txt"
}

: >"$work/replis.txt"
{
  base_de 10000 "$work/journal-10000.fdb"
  clients_csv "$work/journal-10000.fdb" "$work/clients-10000.csv"
  run_batch 10000 "$work/journal-10000.fdb" "$work/clients-10000.csv"
  rm -f "$work/journal-10000.fdb"
  base_de 100000 "$work/journal-100000.fdb"
  clients_csv "$work/journal-100000.fdb" "$work/clients-10-of-100000.csv" 10
  clients_csv "$work/journal-100000.fdb" "$work/clients-100000.csv"
  run_batch 10-of-100000 "$work/journal-100000.fdb" "$work/clients-10-of-100000.csv"
  run_batch 100000 "$work/journal-100000.fdb" "$work/clients-100000.csv"
  rm -f "$work/journal-100000.fdb"
} >"$work/mesures.txt"
awk '{ l[NR] = $1; run[NR] = $2; j[NR] = $3; rows[NR] = $4; kb[NR] = $5; r[$1] = $3 / ($2 - $3); k[$1] = $5 }
  END {
    printf "%-14s %10s %12s %10s %14s %12s\n", "clients", "run (ms)", "journal (ms)", "rows", "journal/rest", "peak (MB)"
    for (i = 1; i <= NR; ++i)
      printf "%-14s %10d %12d %10d %14.3f %12.1f\n", l[i], run[i], j[i], rows[i], j[i] / (run[i] - j[i]), kb[i] / 1024
    g = (k["100000"] - k["10000"]) / 1024
    printf "target: 10 of 100000 clients, journal/rest %.3f <= 0.25: %s\n", r["10-of-100000"], r["10-of-100000"] <= 0.25 ? "met" : "MISSED"
    printf "target: 100000 clients, journal/rest %.3f <= 0.20: %s\n", r["100000"], r["100000"] <= 0.20 ? "met" : "MISSED"
    printf "target: peak memory growth from 10000 to 100000 clients %.1f MB <= 50: %s\n", g, g <= 50 ? "met" : "MISSED"
  }' "$work/mesures.txt"
echo "tables read whole / captured, per run (ms of those whole reads / ms of all its captures):"
cat "$work/replis.txt"

# Sourced by the bench scripts: the configuration of one database and the job of the six
# operations on every client of a CSV file, written the same way for every measure.

# ecrire_conf ROOT DB TEMP [IP] [PORT]: ROOT/Program/zeltoQ58.conf naming DB (embedded when
# IP is empty).
ecrire_conf() {
  mkdir -p "$1/Program"
  cat >"$1/Program/zeltoQ58.conf" <<CONF
[Configuration]
Serveur=0

[Serveur0]
IPServeur=${4:-}
PortDonnee=${5:-3050}
Temporaire=$3/
Racine=$1/
Centre=1001
Alias=$2
Nom=BENCH
NiveauDebug=0
CONF
}

# ecrire_lot FILE CSV: the job. The selection is the CSV of client numbers (the balance reset
# needs that source; the cancellation runs on it too), then mSQL6 (every debit, fixed -5),
# mSQL1, mSQL2, mSQL3, mSQL4 (the debits of the 5th of last month) and mSQL7.
ecrire_lot() {
  cat >"$1" <<JOB
[Selection]
rgSource=0
JvFilenameEdit1=$2
[Options]
cbModifMontant=1
cbModes4=4
rgChoix2=1
edtValeur1=-5
cbIncPrel=1
edtDateInc=2026-12-01
edtDate2Inc=2026-12-31
cbMsg=1
Memo1=Prélèvement de décembre reporté.
cbCreate=1
cbArticle=209
cbModes=4
edtDateEch=2027-01-05
cbAnnulation=1
cbModes2=4
edtDateAnnul=2026-11-05
cbSolde=1
cbArticle2=205
mmoSolde=Solde de %SOLDE € remis à zéro
MessageType=2
JOB
}

# bench_debut [WORKDIR]: the set-up of the scripts that build club test databases and run the
# program on them (embedded engine). $top is the source tree; sets $build (build/ or
# $MSP_BUILD_DIR, checked to hold the program and the database generator) and $work (WORKDIR,
# or a new temporary folder), whose lock folder the engine uses.
bench_debut() {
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
}

# base_de CLIENTS FILE: FILE becomes a fresh copy of the club test database of that many
# clients, built once as $work/modele-CLIENTS.fdb and kept for the next runs in $work.
base_de() {
  [ -f "$work/modele-$1.fdb" ] || bash "$top/testdb/make-testdb.sh" "$work/modele-$1.fdb" "$1" 1 >/dev/null
  cp "$work/modele-$1.fdb" "$2"
}

# clients_csv DB CSV [COUNT]: every client number of DB, or COUNT of them spread out, one a line.
clients_csv() {
  echo "SELECT CLI_ID FROM CLIENTS ORDER BY CLI_ID;" | isql-fb -q -user SYSDBA "$1" \
    | awk -v k="${3:-0}" 'NF == 1 && $1 ~ /^[0-9]+$/ { id[++n] = $1 }
        END { step = k > 0 ? int(n / k) : 1; c = 0
              for (i = 1; i <= n && (k == 0 || c < k); i += step) { printf "%s\r\n", id[i]; ++c } }' >"$2"
}

# mesurer OUT COMMAND...: runs COMMAND, its standard output into OUT, and prints "wall cpu", its
# wall time and CPU time (user + system) in ms; on a shared machine the CPU time is the steadier.
mesurer() {
  local sortie=$1; shift
  /usr/bin/time -f '%e %U %S' -o "$work/temps.txt" "$@" >"$sortie" 2>/dev/null
  awk '{ printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000 }' "$work/temps.txt"
}

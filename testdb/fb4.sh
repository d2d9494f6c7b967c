#!/usr/bin/env bash
# Firebird 4.0 for the tests, in a minimal Debian 13 root (racine-fb4.sh): its server on a port
# of its own, its client library and embedded engine for the test programs run inside the root.
#
#   fb4.sh start ROOT WORK PORT DIR...  makes the root when missing, starts the 4.0 server on
#                                      127.0.0.1:PORT (pid in WORK) and builds the club test
#                                      database WORK/club-test.fdb with 4.0 (ODS 13)
#   fb4.sh stop ROOT WORK              stops that server
#   fb4.sh exec ROOT PROGRAM ARGS...   runs PROGRAM inside the root, in the current folder,
#                                      with the caller's environment
#
# Inside the root, /proc, /tmp, WORK and each DIR (the source and build trees) stand at their
# own paths. They are mounted in a mount namespace of each program's own, which goes with the
# program: nothing stays mounted, and removing the build tree never reaches through the root.
# The root's lock folder is WORK/firebird-lock, the FIREBIRD_LOCK of every program run inside
# whatever the caller's: Firebird 3 and 4 never share one. SYSDBA gets the built-in password
# ($MSP_MOT_DE_PASSE, default ZeltoDev123).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage() { echo "usage: $0 start ROOT WORK PORT DIR... | stop ROOT WORK | exec ROOT PROGRAM ARGS..." >&2; exit 2; }
[ $# -ge 2 ] || usage
action=$1
root=$(cd "$2" 2>/dev/null && pwd || echo "$2")

# Runs a command inside the root, its folders mounted in a private namespace (in a session of
# its own when DETACHE is set, with the servers' configuration when SERVEUR is set). The
# command replaces the shell, so the caller's $! is the command's own process.
dans_racine() {
  local dossiers
  dossiers=$(cat "$root/.montages")
  # Whatever the caller says: /tmp is shared, and 4.0's default lock folder is 3.0's.
  FIREBIRD_LOCK=$(cat "$root/.verrous")
  export FIREBIRD_LOCK
  exec ${DETACHE:+setsid} unshare --mount --propagation private /bin/bash -c '
    set -e
    racine=$1; dossier=$2; shift 2
    mount -t proc proc "$racine/proc"
    for d in /tmp '"$dossiers"'; do mkdir -p "$racine$d"; mount --bind "$d" "$racine$d"; done
    conf=$racine/etc/firebird/4.0
    [ -z "${SERVEUR:-}" ] || mount --bind "$conf/firebird-serveurs.conf" "$conf/firebird.conf"
    exec chroot "$racine" /bin/sh -c "cd \"\$0\" && exec \"\$@\"" "$dossier" "$@"
  ' sh "$root" "$PWD" "$@"
}

start() {
  [ $# -ge 2 ] || usage
  local work=$1 port=$2
  shift 2
  bash "$here/racine-fb4.sh" "$root"
  mkdir -p "$work"
  work=$(cd "$work" && pwd)
  local lock=$work/firebird-lock dossiers=("$work") d
  mkdir -p "$lock"
  for d in "$@"; do dossiers+=("$(cd "$d" && pwd)"); done
  printf '%q ' "${dossiers[@]}" >"$root/.montages"
  echo "$lock" >"$root/.verrous"

  # The server's configuration, mounted over the packaged one for it alone: the port (Debian
  # keeps it in service-port.conf) and loopback only. The test programs' embedded engines keep
  # the packaged configuration, as on Firebird 3.
  local conf=$root/etc/firebird/4.0
  echo "RemoteServicePort = $port" >"$conf/service-port.conf"
  { sed -E '/^[[:space:]]*RemoteBindAddress[[:space:]]*=/d' "$conf/firebird.conf"
    printf 'RemoteBindAddress = 127.0.0.1\n'; } >"$conf/firebird-serveurs.conf"

  local pidfile=$work/firebird.pid
  if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then
    echo "Firebird 4.0 server on 127.0.0.1:$port (pid $(cat "$pidfile"), already started)"
  else
    # The security database through the embedded engine, before any server holds it.
    printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s';\nCOMMIT;\n" "${password//\'/\'\'}" >"$work/motdepasse.sql"
    (dans_racine isql-fb -q -bail -user SYSDBA -i "$work/motdepasse.sql" security.db) \
      >"$work/isql.log" 2>&1 || { echo "$0: cannot set the SYSDBA password:" >&2; cat "$work/isql.log" >&2; exit 1; }
    # In a session of its own, detached from the caller's output: CTest would wait for it.
    (DETACHE=1 SERVEUR=1 dans_racine /usr/sbin/firebird) >"$work/firebird.log" 2>&1 </dev/null &
    echo $! >"$pidfile"
    local ok=""
    for _ in $(seq 1 300); do
      if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then ok=1; break; fi
      kill -0 "$(cat "$pidfile")" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$ok" ] || { echo "$0: the Firebird 4.0 server does not listen on $port:" >&2; cat "$work/firebird.log" >&2; exit 1; }
    echo "Firebird 4.0 server on 127.0.0.1:$port (pid $(cat "$pidfile"))"
  fi

  # The club test database, created by 4.0 (its on-disk structure is 13; 4.0 opens no other).
  # The generator comes from the build tree: the root has no compiler.
  [ -x "${MSP_TESTDB_GENERER:-}" ] || { echo "$0: MSP_TESTDB_GENERER must name testdb-generer" >&2; exit 1; }
  (dans_racine bash "$here/make-testdb.sh" "$work/club-test.fdb" 500 1)
}

stop() {
  [ $# -eq 1 ] || usage
  local pidfile=$1/firebird.pid pid
  [ -f "$pidfile" ] || { echo "no Firebird 4.0 server started in $1"; return 0; }
  pid=$(cat "$pidfile")
  rm -f "$pidfile"
  kill -0 "$pid" 2>/dev/null || return 0
  # A pid left by an earlier run may belong to another process by now.
  tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q firebird || return 0
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || { echo "Firebird 4.0 server (pid $pid) stopped"; return 0; }
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  echo "Firebird 4.0 server (pid $pid) killed"
}

password=${MSP_MOT_DE_PASSE:-ZeltoDev123}
case "$action" in
  start) shift 2; start "$@" ;;
  stop) shift 2; stop "$@" ;;
  exec)
    shift 2
    [ $# -ge 1 ] || usage
    dans_racine "$@"
    ;;
  *) usage ;;
esac

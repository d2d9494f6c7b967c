#!/usr/bin/env bash
# A Firebird server of its own for a test that must stop or kill it (the shared loopback server
# of the other tests is never touched): its own root, security database, lock folder and port.
#
#   fbserver-prive.sh start DIR PORT [FOLDER...]
#                                      starts /usr/sbin/firebird on 127.0.0.1:PORT, pid in DIR;
#                                      each FOLDER is, for that server alone, an empty disk of its
#                                      own (a server on another machine: the client's files are
#                                      not there, and what it writes there stays its own)
#   fbserver-prive.sh stop DIR         stops it (a server already gone is fine)
#
# SYSDBA gets the built-in password ($MSP_MOT_DE_PASSE, default ZeltoDev123).
set -euo pipefail

usage() { echo "usage: $0 start DIR PORT [FOLDER...] | stop DIR" >&2; exit 2; }
[ $# -ge 2 ] || usage
action=$1
dir=$2
server=${MSP_FIREBIRD_SERVER:-/usr/sbin/firebird}
password=${MSP_MOT_DE_PASSE:-ZeltoDev123}

# Waits for the server just started to listen; its log otherwise.
attendre_ecoute() {
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then exit 0; fi
    sleep 0.1
  done
  echo "$0: the server did not listen on 127.0.0.1:$port:" >&2
  cat "$dir/server.log" >&2
  exit 1
}

case $action in
start)
  [ $# -ge 3 ] || usage
  port=$3
  shift 3
  masques=("$@")
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  # The server's own files cannot stand in a folder hidden from it.
  for m in "${masques[@]}"; do
    [ -d "$m" ] || { echo "$0: $m is not a folder" >&2; exit 1; }
    case "$dir/" in "$(cd "$m" && pwd)"/*) echo "$0: $dir is inside $m" >&2; exit 1 ;; esac
  done
  root="$dir/root"
  # Firebird 4.0 (Debian 13, or the root of the 4.0 tests) reads its configuration from /etc
  # whatever FIREBIRD says: the server gets its own, mounted over /etc's in a mount namespace
  # of its own (its port, its copy of the security database, as 3.0 below).
  conf4=/etc/firebird/4.0
  if ! compgen -G "/usr/lib/*/firebird/3.0" >/dev/null && [ -f "$conf4/firebird.conf" ]; then
    mkdir -p "$root" "$dir/lock"
    cp /var/lib/firebird/4.0/system/security4.fdb "$root/security4.fdb"
    printf 'RemoteServicePort = %s\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %s\n' \
      "$port" "$root/security4.fdb" >"$root/firebird.conf"
    # Runs a command with that configuration (the embedded engine reads its security database too).
    avec_conf() {
      FIREBIRD_LOCK="$dir/lock" unshare --mount --propagation unchanged /bin/sh -c \
        'mount --make-rprivate / 2>/dev/null; mount --bind "$1" "$2" && shift 2 && exec "$@"' \
        sh "$root/firebird.conf" "$conf4/firebird.conf" "$@"
    }
    printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s';\nCOMMIT;\n" "${password//\'/\'\'}" >"$dir/motdepasse.sql"
    avec_conf isql-fb -q -bail -user SYSDBA -i "$dir/motdepasse.sql" "$root/security4.fdb" \
      >"$dir/isql.log" 2>&1 || { echo "$0: cannot set the password:" >&2; cat "$dir/isql.log" >&2; exit 1; }
    FIREBIRD_LOCK="$dir/lock" setsid unshare --mount --propagation unchanged /bin/sh -c \
      'mount --make-rprivate / 2>/dev/null; mount --bind "$1" "$2" || exit 1; s=$3; shift 3
       for d do mount -t tmpfs -o mode=1777 poste "$d" || exit 1; done; exec "$s"' \
      sh "$root/firebird.conf" "$conf4/firebird.conf" "$server" "${masques[@]}" >"$dir/server.log" 2>&1 </dev/null &
    echo $! >"$dir/firebird.pid"
    attendre_ecoute
  fi
  system=""
  for d in /usr/lib/*/firebird/3.0 /usr/lib/firebird/3.0; do
    if [ -f "$d/firebird.msg" ] && [ -d "$d/plugins" ]; then system=$d; break; fi
  done
  [ -n "$system" ] || { echo "$0: no Firebird 3 installation found" >&2; exit 1; }
  security=/var/lib/firebird/3.0/system/security3.fdb
  # A Firebird 5.0 tree standing over the 3.0 root (testdb/fb5.sh) brings its own, empty.
  [ ! -f "$system/security5.fdb" ] || security=$system/security5.fdb
  [ -f "$security" ] || { echo "$0: no $security (package firebird3.0-server)" >&2; exit 1; }
  mkdir -p "$root/intl" "$dir/lock"
  ln -sfn "$system/firebird.msg" "$root/firebird.msg"
  ln -sfn "$system/plugins" "$root/plugins"
  [ ! -d "$system/tzdata" ] || ln -sfn "$system/tzdata" "$root/tzdata"
  cp -L "$system/intl/"* "$root/intl/"
  [ -f "$system/plugins.conf" ] && cp -L "$system/plugins.conf" "$root/"
  cp "$security" "$root/securite.fdb"
  cat >"$root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $root/securite.fdb
UdfAccess = None
CONF
  # The embedded engine checks no password: it sets the built-in one in the private copy.
  printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s';\nCOMMIT;\n" "${password//\'/\'\'}" >"$dir/motdepasse.sql"
  FIREBIRD="$root" FIREBIRD_LOCK="$dir/lock" isql-fb -q -bail -user SYSDBA -i "$dir/motdepasse.sql" "$root/securite.fdb" \
    >"$dir/isql.log" 2>&1 || { echo "$0: cannot set the password:" >&2; cat "$dir/isql.log" >&2; exit 1; }
  if [ ${#masques[@]} -eq 0 ]; then
    FIREBIRD="$root" FIREBIRD_LOCK="$dir/lock" setsid "$server" >"$dir/server.log" 2>&1 </dev/null &
  else
    # A mount namespace of its own (root only), in which each folder is an empty tmpfs.
    FIREBIRD="$root" FIREBIRD_LOCK="$dir/lock" setsid unshare --mount --propagation private /bin/sh -c \
      's=$1; shift; for d do mount -t tmpfs -o mode=1777 poste "$d" || exit 1; done; exec "$s"' \
      sh "$server" "${masques[@]}" >"$dir/server.log" 2>&1 </dev/null &
  fi
  echo $! >"$dir/firebird.pid"
  attendre_ecoute
  ;;
stop)
  pidfile="$dir/firebird.pid"
  [ -f "$pidfile" ] || exit 0
  pid=$(cat "$pidfile")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$pidfile"
  ;;
*) usage ;;
esac

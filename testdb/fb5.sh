#!/usr/bin/env bash
# Firebird 5.0 for the tests: a tree of its own, its server on a port of its own, and the test
# programs run with 5.0's client library and embedded engine standing in for the system's 3.0.
#
#   fb5.sh start DIR SOURCE WORK PORT   makes DIR/firebird (a relocatable 5.0 tree) when
#                                       missing, starts the 5.0 server on 127.0.0.1:PORT
#                                       (WORK/serveur), builds the club test database
#                                       WORK/club-test.fdb with 5.0
#   fb5.sh stop WORK                    stops that server
#   fb5.sh exec DIR PROGRAM ARGS...     runs PROGRAM with 5.0 in place of the system's 3.0
#   fb5.sh direct DIR PROGRAM ARGS...   runs PROGRAM as it is (a 3.0 client of the 5.0 server)
# Without a tree (neither archive to be had), each exits 77, CTest's "skipped", with the reason.
#
# The tree comes from SOURCE's ../shared/firebird5/firebird-5.0.4-linux-x64.tar.xz when it is
# there (Firebird 5.0.4 built on Debian 12), else from Firebird's official 5.0.4 Linux x64
# release, downloaded once into DIR and checked against its SHA-256 below.
#
# "exec": in a mount namespace of the program's own (nothing stays mounted, nothing is seen by
# other processes), the tree stands over the system's 3.0 root, 5.0's libfbclient over the
# system's, 5.0's isql, gbak, gfix, fbsvcmgr, gstat and server over the system's programs. So
# every process the test starts (the tool, isql-fb, gbak, a private server) is 5.0, whatever
# its environment, and the tests' shared engine copies 5.0's plugins. Programs so placed cannot
# find their root from their own path: FIREBIRD names it unless the caller set one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage() { echo "usage: $0 start DIR SOURCE WORK PORT | stop WORK | exec DIR PROGRAM ARGS... | direct DIR PROGRAM ARGS..." >&2; exit 2; }
[ $# -ge 2 ] || usage
action=$1

officielle=https://github.com/FirebirdSQL/firebird/releases/download/v5.0.4/Firebird-5.0.4.1812-0-linux-x64.tar.gz
officielle_sha256=ab6a15a0258f38b022be496bb5e038c14e8628ce9acd0f9a06288a3baedd917b

# Not run: the reason, kept for every test that needs the tree.
non_lance() {
  echo "Firebird 5.0 tests not run: $1" | tee "$dir/non-lance.txt"
  exit 77
}

arbre() {
  local source=$1 locale
  [ -x "$dir/firebird/bin/firebird" ] && return 0
  locale=$source/../shared/firebird5/firebird-5.0.4-linux-x64.tar.xz
  mkdir -p "$dir"
  tmp=$(mktemp -d "$dir/.arbre.XXXXXX")
  trap 'rm -rf "$tmp"' EXIT
  if [ -f "$locale" ]; then
    tar xJf "$locale" -C "$tmp"
    mv "$tmp/firebird-5.0.4" "$tmp/firebird"
  else
    local archive=$dir/$(basename "$officielle")
    if [ ! -f "$archive" ]; then
      curl -fsSL --retry 2 -o "$tmp/archive" "$officielle" 2>"$tmp/curl.log" \
        || non_lance "no $locale, and $officielle cannot be downloaded ($(tail -n1 "$tmp/curl.log"))."
      mv "$tmp/archive" "$archive"
    fi
    echo "$officielle_sha256  $archive" | sha256sum -c --quiet - \
      || { rm -f "$archive"; non_lance "$archive is not Firebird's 5.0.4 release (SHA-256)."; }
    # The installer's archive holds the tree as buildroot.tar.gz, under opt/firebird.
    tar xzf "$archive" -C "$tmp" --wildcards '*/buildroot.tar.gz'
    tar xzf "$tmp"/*/buildroot.tar.gz -C "$tmp" ./opt/firebird
    mv "$tmp/opt/firebird" "$tmp/firebird"
  fi
  # Its libraries: Debian's, which a machine without Firebird 5 may lack.
  if ! ldconfig -p | grep -q 'libtomcrypt\.so\.1 '; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends libtommath1 libtomcrypt1 libicu72 >/dev/null \
      || non_lance "libtomcrypt1 cannot be installed."
  fi
  mv "$tmp/firebird" "$dir/firebird"
  rm -f "$dir/non-lance.txt"
}

present() {
  [ -x "$dir/firebird/bin/firebird" ] && return 0
  cat "$dir/non-lance.txt" 2>/dev/null || echo "Firebird 5.0 tests not run: no 5.0 tree in $dir (fb5_start did not run)."
  exit 77
}

systeme() {
  local d
  for d in /usr/lib/*/firebird/3.0 /usr/lib/firebird/3.0; do
    [ -f "$d/firebird.msg" ] && { echo "$d"; return; }
  done
  echo "$0: no Firebird 3.0 installation to stand in for" >&2
  exit 1
}

dans_fb5() {
  local tree=$1
  shift
  export FIREBIRD=${FIREBIRD:-$(systeme)}
  exec unshare --mount --propagation private /bin/bash -c '
    set -e
    arbre=$1 systeme=$2; shift 2
    mount --bind "$arbre" "$systeme"
    mount --bind "$(readlink -f "$arbre/lib/libfbclient.so.2")" "$(readlink -f /usr/lib/*/libfbclient.so.2)"
    for p in isql:isql-fb gbak:gbak gfix:gfix fbsvcmgr:fbsvcmgr gstat:gstat; do
      [ ! -e "/usr/bin/${p#*:}" ] || mount --bind "$arbre/bin/${p%%:*}" "/usr/bin/${p#*:}"
    done
    [ ! -e /usr/sbin/firebird ] || mount --bind "$arbre/bin/firebird" /usr/sbin/firebird
    exec "$@"
  ' sh "$tree" "$(systeme)" "$@"
}

case "$action" in
  start)
    [ $# -eq 5 ] || usage
    mkdir -p "$2"
    dir=$(cd "$2" && pwd) work=$4 port=$5
    arbre "$3"
    mkdir -p "$work/firebird-lock"
    work=$(cd "$work" && pwd)
    # The server of fbserver-prive.sh, here 5.0's: its own root, security database and lock folder.
    if [ -f "$work/serveur/firebird.pid" ] && kill -0 "$(cat "$work/serveur/firebird.pid")" 2>/dev/null; then
      echo "Firebird 5.0 server on 127.0.0.1:$port (already started)"
    else
      (dans_fb5 "$dir/firebird" bash "$here/fbserver-prive.sh" start "$work/serveur" "$port")
      echo "Firebird 5.0 server on 127.0.0.1:$port (pid $(cat "$work/serveur/firebird.pid"))"
    fi
    # The club test database, created by 5.0 (its on-disk structure is 13.1).
    (FIREBIRD_LOCK=$work/firebird-lock dans_fb5 "$dir/firebird" bash "$here/make-testdb.sh" "$work/club-test.fdb" 500 1)
    ;;
  stop)
    [ $# -eq 2 ] || usage
    bash "$here/fbserver-prive.sh" stop "$2/serveur"
    ;;
  exec|direct)
    [ $# -ge 3 ] || usage
    dir=$2
    shift 2
    present
    if [ "$action" = exec ]; then dans_fb5 "$dir/firebird" "$@"; else exec "$@"; fi
    ;;
  *) usage ;;
esac

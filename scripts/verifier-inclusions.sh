#!/usr/bin/env bash
# The layout's rules, checked: a folder of src/ includes only from itself and the folders
# before it in src/CMakeLists.txt, and only a widgets/ folder includes from a widgets/ folder;
# what differs between systems stays in systeme/, so no other folder holds a platform #if;
# no thread_local variable (the Windows toolchain destroys one in memory already given back
# when its thread ends).
# Prints each line that breaks them; exits 1 when there is one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top/src"
mapfile -t ordre < <(sed -n 's/^add_subdirectory(\([a-z_]*\))$/\1/p' CMakeLists.txt)
declare -A rang
for i in "${!ordre[@]}"; do rang[${ordre[$i]}]=$i; done
fautes=0
while IFS= read -r ligne; do
    fichier=${ligne%%:*}
    inclus=$(sed -n 's/.*#include "\([^"]*\)".*/\1/p' <<<"${ligne#*:}")
    dossier=${fichier%%/*}
    cible=${inclus%%/*}
    [ -n "${rang[$cible]:-}" ] || continue   # a header of the same folder, or a generated one
    if [ -z "${rang[$dossier]:-}" ]; then
        echo "$fichier : le dossier $dossier manque à src/CMakeLists.txt"; fautes=1; continue
    fi
    if [ "${rang[$cible]}" -gt "${rang[$dossier]}" ]; then
        echo "$fichier inclut $inclus : $cible vient après $dossier"; fautes=1
    elif [[ $inclus == */widgets/* && $fichier != */widgets/* && $fichier != app/main.cpp ]]; then
        echo "$fichier inclut $inclus : seul un dossier widgets/ inclut des widgets"; fautes=1
    fi
done < <(grep -rn --include='*.h' --include='*.cpp' '^#include "' . | sed 's#^\./##; s#:[0-9]*:#:#')
plateformes='Q_OS_[A-Z0-9_]+|_WIN32|_WIN64|WIN32|__linux__|__unix__|__APPLE__|_MSC_VER|__MINGW32__|__MINGW64__|__CYGWIN__'
while IFS= read -r ligne; do
    echo "${ligne%%:*} : #if de plateforme hors de systeme/ (${ligne#*:})"; fautes=1
done < <(grep -rnE --include='*.h' --include='*.cpp' "^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif)\\b.*\\b($plateformes)\\b" . \
         | sed 's#^\./##; s#:[0-9]*:#:#' | grep -v '^systeme/' || true)
while IFS= read -r ligne; do
    echo "${ligne%%:*} : thread_local (sur Windows, détruit dans la mémoire déjà rendue quand le fil se termine)"; fautes=1
done < <(grep -rnE --include='*.h' --include='*.cpp' '^[^/]*\bthread_local\b' . | sed 's#^\./##; s#:[0-9]*:#:#' || true)
exit $fautes

#!/usr/bin/env bash
# The layout's one rule, checked: a folder of src/ includes only from itself and the folders
# before it in src/CMakeLists.txt, and only a widgets/ folder includes from a widgets/ folder.
# Prints each include that breaks it; exits 1 when there is one.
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
exit $fautes

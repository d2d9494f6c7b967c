#!/usr/bin/env bash
# The layout table of docs/architecture.md matches the tree: one row per folder of src/, every
# file a row names (`Nom` for Nom.h, Nom.cpp or Nom_unix.cpp; `Nom.h`, `main.cpp`) stands in
# that folder, and every test file the documentation names by its path exists. Prints each
# mismatch; exits 1 when there is one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
fautes=0
for d in src/*/; do
    grep -q "^| \`${d%/}\` |" docs/architecture.md || { echo "docs/architecture.md : aucune ligne pour ${d%/}"; fautes=1; }
done
while IFS='|' read -r _ dossier quoi _; do
    dossier=$(tr -d '` ' <<<"$dossier")
    for nom in $(grep -o '`\([A-Z][A-Za-z0-9]*\|[A-Za-z]*\.\(h\|cpp\)\)`' <<<"$quoi" | tr -d '`'); do
        [ -n "$(find "$dossier" \( -name "$nom" -o -name "$nom.*" -o -name "${nom}_*" \) -print -quit)" ] ||
            { echo "docs/architecture.md : $nom n'est pas un fichier de $dossier"; fautes=1; }
    done
done < <(grep '^| `src/' docs/architecture.md)
for chemin in $(grep -ho 'tests/[a-z_]*/tst_[a-z_]*\.cpp' README.md docs/*.md | sort -u); do
    [ -e "$chemin" ] || { echo "$chemin n'existe pas"; fautes=1; }
done
exit $fautes

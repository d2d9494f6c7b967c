#!/usr/bin/env bash
# Every relative link of README.md, CHANGELOG.md and docs/*.md names a file or folder that exists
# (web addresses and links within a page are left alone). Prints each broken link, exits 1 if any.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
status=0
for page in README.md CHANGELOG.md docs/*.md; do
  [ -f "$page" ] || continue
  dossier=$(dirname "$page")
  # Markdown links and pictures: ](target) or ](target "title"); code spans are not links.
  while IFS=: read -r ligne cible; do
    cible=${cible%% *}
    cible=${cible%%#*}
    case "$cible" in ''|http://*|https://*|mailto:*) continue ;; esac
    if [ ! -e "$dossier/$cible" ]; then
      echo "$page:$ligne: lien vers « $cible », qui n'existe pas" >&2
      status=1
    fi
  done < <(sed 's/`[^`]*`//g' "$page" | grep -n -o '](\([^)]*\))' | sed 's/^\([0-9]*\):](\(.*\))$/\1:\2/')
done
[ "$status" -eq 0 ] && echo "liens : tous les liens relatifs mènent à un fichier"
exit "$status"

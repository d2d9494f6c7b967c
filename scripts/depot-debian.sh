# The machine's own Debian mirror, read from whichever form its apt sources have: deb822 files
# (/etc/apt/sources.list.d/*.sources, Debian 12 and 13 installers) or one-line entries
# (/etc/apt/sources.list and *.list, what debootstrap writes). Sourced by the scripts that fetch
# Debian sources or make Debian roots; no mirror is ever written into a script.
# Every function takes the apt folder (default /etc/apt) and the release's code name (default
# the one of /etc/os-release) so that it can be tried on other files.

depot_nom_code() {
  local nom=${MSP_DEBIAN_NOM_CODE:-}
  [ -n "$nom" ] || nom=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  echo "$nom"
}

# One line per entry and suite: TYPE URI SUITE FILE FORM (FORM is deb822 or ligne); entries
# switched off (Enabled: no) are left out.
depot_entrees() {
  local apt=${1:-/etc/apt} f
  for f in "$apt"/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v fichier="$f" '
      function vider(   i, j, k, nt, nu, ns, t, u, s) {
        if (types != "" && tolower(actif) != "no") {
          nt = split(types, t, " "); nu = split(uris, u, " "); ns = split(suites, s, " ")
          for (i = 1; i <= nt; i++) for (j = 1; j <= nu; j++) for (k = 1; k <= ns; k++)
            print t[i], u[j], s[k], fichier, "deb822"
        }
        types = uris = suites = actif = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { vider(); next }
      /^[ \t]/ { next }
      {
        cle = tolower($1); sub(/:.*/, "", cle); val = $0; sub(/^[^:]*:[ \t]*/, "", val)
        if (cle == "types") types = val
        else if (cle == "uris") uris = val
        else if (cle == "suites") suites = val
        else if (cle == "enabled") actif = val
      }
      END { vider() }' "$f"
  done
  for f in "$apt"/sources.list "$apt"/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk -v fichier="$f" '
      { sub(/#.*/, "") }
      $1 == "deb" || $1 == "deb-src" {
        n = split($0, c); i = 2
        if (c[2] ~ /^\[/) { while (c[i] !~ /\]$/ && i < n) i++; i++ }    # [options]
        print c[1], c[i], c[i + 1], fichier, "ligne"
      }' "$f"
  done
}

# The URI of the release's main archive: the first deb entry of the release's own suite.
depot_miroir() {
  local apt=${1:-/etc/apt} nom=${2:-$(depot_nom_code)}
  depot_entrees "$apt" | awk -v nom="$nom" '$1 == "deb" && $3 == nom { sub(/\/+$/, "", $2); print $2; exit }'
}

# Source entries beside the release's own binary ones (its suite, -updates, -security), in the
# same form, in a file of their own; nothing when the release's suite already has one. Other
# vendors' entries are left alone: they may publish no sources.
depot_ajouter_sources() {
  local apt=${1:-/etc/apt} nom=${2:-$(depot_nom_code)} entrees
  entrees=$(depot_entrees "$apt")
  if awk -v nom="$nom" '$1 == "deb-src" && $3 == nom { trouve = 1 } END { exit !trouve }' <<<"$entrees"; then
    return 0
  fi
  local f
  if awk -v nom="$nom" '$1 == "deb" && $3 == nom && $5 == "deb822" { trouve = 1 } END { exit !trouve }' <<<"$entrees"; then
    : >"$apt/sources.list.d/module-special-src.sources"
    for f in "$apt"/sources.list.d/*.sources; do
      [ "$f" = "$apt/sources.list.d/module-special-src.sources" ] && continue
      # Each paragraph of the release's suites again, with its type deb-src (its other fields,
      # Signed-By included, as they are).
      awk -v nom="$nom" '
        function vider() {
          if (garder) printf "%s\n", para
          para = ""; garder = 0; deb = 0; siens = 0
        }
        /^[ \t]*$/ { if (deb && siens) garder = 1; vider(); next }
        {
          ligne = $0
          if (tolower($1) == "types:") {
            for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1
            ligne = "Types: deb-src"
          }
          if (tolower($1) == "suites:")
            for (i = 2; i <= NF; i++) if ($i == nom || index($i, nom "-") == 1) siens = 1
          if (tolower($1) == "enabled:" && tolower($2) == "no") deb = 0
          para = para ligne "\n"
        }
        END { if (deb && siens) garder = 1; vider() }' "$f" >>"$apt/sources.list.d/module-special-src.sources"
    done
  else
    : >"$apt/sources.list.d/module-special-src.list"
    for f in "$apt"/sources.list "$apt"/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      [ "$f" = "$apt/sources.list.d/module-special-src.list" ] && continue
      awk -v nom="$nom" '
        $1 == "deb" {
          s = $0; sub(/#.*/, "", s); n = split(s, c); i = 2
          if (c[2] ~ /^\[/) { while (c[i] !~ /\]$/ && i < n) i++; i++ }
          suite = c[i + 1]
          if (suite == nom || index(suite, nom "-") == 1) { sub(/^deb/, "deb-src", s); print s }
        }' "$f" >>"$apt/sources.list.d/module-special-src.list"
    done
  fi
}

# The Signed-By of the release's main archive when it names a file (an inline key stays where it is).
depot_cle() {
  local apt=${1:-/etc/apt} nom=${2:-$(depot_nom_code)} f
  for f in "$apt"/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v nom="$nom" '
      /^[ \t]*$/ { if (siens && cle != "") { print cle; exit } siens = 0; cle = ""; next }
      tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == nom) siens = 1 }
      tolower($1) == "signed-by:" && $2 ~ /^\// { cle = $2 }
      END { if (siens && cle != "") print cle }' "$f" | head -n1
  done | head -n1
}

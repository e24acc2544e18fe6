#!/usr/bin/env bash
# Lists every include that reaches a header of another library by a bare name, and fails when
# there is one. A library's public headers live under include/zave/<library>/ and are included
# by that path ("zave/document/mervane_doc.h"); a header beside a library's sources is the
# library's own. A bare name that only an include folder resolves hides which library a header
# belongs to, and two headers of one name in two libraries would silently swap.
#
# Usage: scripts/check-include-paths.sh [source folder]   (the repository by default)
set -euo pipefail
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/source-files.sh"
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

files() {
  source_files | while read -r f; do [ -f "$f" ] && echo "$f"; done
}

# The folders that hold a CMakeLists.txt: a file belongs to the library of the nearest one.
libraries() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard -- 'CMakeLists.txt' '*/CMakeLists.txt'
  else
    find . \( -name 'build*' -o -name .git \) -prune -o -name CMakeLists.txt -print | sed 's|^\./||'
  fi | sed -e 's|/\?CMakeLists.txt$||'
}

list=$(mktemp)
trap 'rm -f "$list"' EXIT
files > "$list"

violations=$(libraries | awk -v list="$list" '
  function dirname(p,   i) { i = match(p, /\/[^\/]*$/); return i ? substr(p, 1, i - 1) : "" }
  function libof(p,   d) {
    d = dirname(p)
    while (d != "" && !(d in lib)) d = dirname(d)
    return d
  }
  function normal(p,   n, parts, out, k, m) {
    n = split(p, parts, "/"); m = 0
    for (k = 1; k <= n; k++) {
      if (parts[k] == "." || parts[k] == "") continue
      if (parts[k] == ".." && m > 0) { m--; continue }
      out[++m] = parts[k]
    }
    p = ""
    for (k = 1; k <= m; k++) p = p (k > 1 ? "/" : "") out[k]
    return p
  }
  { lib[$0] = 1 }
  END {
    while ((getline f < list) > 0) {
      files[++nfiles] = f
      if (f ~ /\.(h|hpp)$/) header[f] = 1
    }
    for (i = 1; i <= nfiles; i++) {
      f = files[i]
      mine = libof(f)
      line = 0
      while ((getline text < f) > 0) {
        line++
        if (text !~ /^[ \t]*#[ \t]*include[ \t]*"/) continue
        inc = text
        sub(/^[ \t]*#[ \t]*include[ \t]*"/, "", inc)
        sub(/".*$/, "", inc)
        if (inc ~ /^zave\//) continue
        beside = normal((dirname(f) == "" ? "" : dirname(f) "/") inc)
        if (beside in header) {
          if (libof(beside) == mine) continue
          print f ":" line ": " inc " (" beside ")"
          continue
        }
        # Reached through an include folder: fine for the library'"'"'s own headers only.
        found = ""; own = 0
        for (h in header) {
          if (h == inc || substr(h, length(h) - length(inc)) == "/" inc) {
            found = found (found == "" ? "" : " ") h
            if (libof(h) == mine) own = 1
          }
        }
        if (found != "" && !own) print f ":" line ": " inc " (" found ")"
      }
      close(f)
    }
  }')

if [ -n "$violations" ]; then
  echo "Includes of another library's header by a bare name (include it as \"zave/<library>/...\"):"
  echo "$violations" | sed 's/^/  /'
  exit 1
fi
echo "Every header of another library is included by its library's path."

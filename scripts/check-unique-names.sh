#!/usr/bin/env bash
# Lists every class or struct name that the libraries and programs define in more than one file,
# and fails when there is one. Two definitions of one name link by luck at best: the linker keeps
# one of them and the other's callers run the wrong code. Classes in anonymous namespaces or
# inside functions are the file's own and are left out, as are the test, benchmark and fuzzing
# programs, whose helpers never meet in one program.
#
# Usage: scripts/check-unique-names.sh [source folder]   (the repository by default)
set -euo pipefail
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/source-files.sh"
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

# The sources but those of the test, benchmark and fuzzing programs.
files() {
  source_files | grep -Ev '(^|/)(tests|bench|fuzz)/'
}

# Prints "qualified-name<TAB>file" for every class or struct defined at namespace scope, or
# nested in such a class.
definitions() {
  # One awk for all files: a file's tokens are read whole, then walked.
  tr '\n' '\0' | xargs -0 awk '
      FNR == 1 && NR > 1 { Walk() }
      FNR == 1 { file = FILENAME; total = 0; inComment = 0; inPreprocessor = 0 }
      # Comments, literals and preprocessor lines go first; the rest is split into tokens.
      {
        line = $0
        if (inPreprocessor) { inPreprocessor = (line ~ /\\$/); next }
        out = ""
        i = 1
        n = length(line)
        while (i <= n) {
          c = substr(line, i, 1)
          if (inComment) {
            if (c == "*" && substr(line, i + 1, 1) == "/") { inComment = 0; i += 2; continue }
            i++; continue
          }
          if (c == "/" && substr(line, i + 1, 1) == "/") break
          if (c == "/" && substr(line, i + 1, 1) == "*") { inComment = 1; i += 2; continue }
          if (c == "\"" || c == "'\''") {
            # A raw string never spans lines in this code; escapes are skipped.
            quote = c; i++
            while (i <= n && substr(line, i, 1) != quote) { if (substr(line, i, 1) == "\\") i++; i++ }
            i++; out = out " 0 "; continue
          }
          out = out c
          i++
        }
        if (out ~ /^[ \t]*#/) { inPreprocessor = (out ~ /\\$/); next }
        gsub(/::/, " :: ", out)
        gsub(/[{};,<>()=*&\[\]]/, " & ", out)
        gsub(/:/, " & ", out)
        gsub(/ :  : /, " :: ", out)
        count = split(out, parts, /[ \t]+/)
        for (k = 1; k <= count; k++) if (parts[k] != "") tokens[++total] = parts[k]
      }
      END { Walk() }
      function Walk(   t, u, v, d, word, name, depth, visible, qualified) {
        depth = 0
        for (t = 1; t <= total; t++) {
          word = tokens[t]
          if (word == "namespace" && !(t > 1 && tokens[t - 1] == "using")) {
            # namespace a::b {, namespace {, and namespace alias = x; (no scope)
            name = ""
            u = t + 1
            while (u <= total && tokens[u] != "{" && tokens[u] != "=" && tokens[u] != ";") { name = name tokens[u]; u++ }
            if (u <= total && tokens[u] == "{") {
              depth++
              kind[depth] = (name == "") ? "anonymous" : "namespace"
              label[depth] = name
              t = u
            }
            continue
          }
          if ((word == "class" || word == "struct") && !(t > 1 && (tokens[t - 1] == "enum" || tokens[t - 1] == "friend"))) {
            u = t + 1
            # An export macro may stand before the name.
            if (u + 1 <= total && tokens[u] ~ /^[A-Z_][A-Z0-9_]*$/ && tokens[u + 1] ~ /^[A-Za-z_][A-Za-z0-9_]*$/ && tokens[u + 1] != "final") u++
            name = tokens[u]
            if (name !~ /^[A-Za-z_][A-Za-z0-9_]*$/) continue
            v = u + 1
            if (tokens[v] == "final") v++
            if (tokens[v] != "{" && tokens[v] != ":") continue
            # The base clause runs to the opening brace; a semicolon first means no definition.
            while (v <= total && tokens[v] != "{" && tokens[v] != ";") v++
            if (v > total || tokens[v] != "{") continue
            depth++
            kind[depth] = "class"
            label[depth] = name
            visible = 1
            qualified = ""
            for (d = 1; d <= depth; d++) {
              if (kind[d] == "anonymous" || kind[d] == "block") visible = 0
              if (kind[d] == "namespace" || kind[d] == "class") qualified = qualified (qualified == "" ? "" : "::") label[d]
            }
            if (visible) print qualified "\t" file
            t = v
            continue
          }
          if (word == "{") {
            depth++
            # extern "C" { ... } is no scope of its own.
            kind[depth] = (t > 2 && tokens[t - 2] == "extern") ? "linkage" : "block"
            label[depth] = ""
            continue
          }
          if (word == "}") { if (depth > 0) depth--; continue }
        }
      }
    '
}

duplicates=$(files | definitions | LC_ALL=C sort -u | awk -F '\t' '
  $1 != name { if (count > 1) print name list; name = $1; list = ""; count = 0 }
  { list = list "\n    " $2; count++ }
  END { if (count > 1) print name list }
')

if [ -n "$duplicates" ]; then
  echo "Class or struct names defined more than once:"
  echo "$duplicates" | sed 's/^\([^ ]\)/  \1/'
  exit 1
fi
echo "Every class and struct name is defined once."

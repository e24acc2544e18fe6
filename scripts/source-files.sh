# Sourced by the check scripts: source_files prints the C++ sources of the repository (tracked
# or new, never ignored), else every source below the current folder but build folders, one
# path a line, sorted.
source_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard -- '*.h' '*.hpp' '*.cpp'
  else
    find . \( -name 'build*' -o -name .git \) -prune -o -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) -print |
      sed 's|^\./||'
  fi | LC_ALL=C sort -u
}

#!/usr/bin/env bash
# Lists every blocking hand-over from a worker thread to the main thread that
# scripts/main-thread-calls.txt does not account for, and fails when there is one. A worker
# that waits for the main thread while the main thread waits for it hangs the program for good
# (a scan stop joining the treadmill's command thread while that thread waits to show a notice):
# each such call is listed with the reason it cannot happen there. Tests, benchmarks and
# fuzzing programs are left out.
#
# Usage: scripts/check-main-thread-calls.sh [source folder]   (the repository by default)
set -euo pipefail
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/source-files.sh"
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
list=scripts/main-thread-calls.txt
pattern='CallOnMainThread\(|RunOnMainThread\(|BlockingQueuedConnection'

files() {
  source_files | grep -Ev '(^|/)(tests|bench|fuzz|testing)/'
}

found=$(files | tr '\n' '\0' | xargs -0 grep -cE "$pattern" 2>/dev/null | grep -v ':0$' | sed 's/:/ /' | LC_ALL=C sort || true)
listed=$(grep -Ev '^[[:space:]]*(#|$)' "$list" | awk '{ print $1, $2 }' | LC_ALL=C sort)
missing=$(grep -Ev '^[[:space:]]*(#|$)' "$list" | awk 'NF < 3 { print $1 }')

status=0
if [ -n "$missing" ]; then
  echo "Lines of $list without a reason:"
  echo "$missing" | sed 's/^/  /'
  status=1
fi
if [ "$found" != "$listed" ]; then
  echo "Blocking hand-overs to the main thread that $list does not account for (file, count):"
  diff <(echo "$listed") <(echo "$found") | sed -n 's/^> /  in the sources: /p; s/^< /  in the list:    /p'
  echo "Post what needs no answer; list the rest with the reason it cannot deadlock."
  status=1
fi
exit $status

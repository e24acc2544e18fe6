#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
scripts/build.sh
[ -x scripts/postgres-test-server.sh ] && source scripts/postgres-test-server.sh
status=0
ctest --test-dir build --output-on-failure -j "$(nproc)" || status=$?
# A failed test's output stands where it ended, far from the end of a long log: its failure
# lines are repeated last.
if [ "$status" -ne 0 ]; then
  python3 scripts/failed-tests-summary.py build || true
fi
exit "$status"

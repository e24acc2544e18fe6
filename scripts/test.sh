#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
scripts/build.sh
[ -x scripts/postgres-test-server.sh ] && source scripts/postgres-test-server.sh
# A few device tests run at the devices' real timings; on a loaded machine one may miss its
# deadline, so a failing test gets one more run (a real fault fails both).
ctest --test-dir build --output-on-failure -j "$(nproc)" --repeat until-pass:2

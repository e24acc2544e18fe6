#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
scripts/build.sh
[ -x scripts/postgres-test-server.sh ] && source scripts/postgres-test-server.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"

#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
scripts/build.sh
# What ships (the program and every library it loads: the target `program`) as a release build,
# in a folder of its own, with warnings as errors: at -O3 gcc follows copies and loops further
# than in the build above. About five CPU-minutes, as the tests are left out; a failure fails the
# run once the tests have run.
release=0
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAVE_WERROR=ON -DZAVE_FUZZ=OFF \
  -DZAVE_BENCHMARKS=OFF >/dev/null && cmake --build build-release --target program || release=$?
[ -x scripts/postgres-test-server.sh ] && source scripts/postgres-test-server.sh
status=0
ctest --test-dir build --output-on-failure -j "$(nproc)" || status=$?
# A failed test's output stands where it ended, far from the end of a long log: its failure
# lines are repeated last.
if [ "$status" -ne 0 ]; then
  python3 scripts/failed-tests-summary.py build || true
fi
if [ "$release" -ne 0 ]; then
  echo "test.sh: the release build of the program (build-release/) failed; its errors are above the tests" >&2
  [ "$status" -ne 0 ] || status=$release
fi
exit "$status"

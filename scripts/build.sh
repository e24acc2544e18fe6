#!/usr/bin/env bash
# Configures build/ with warnings as errors and builds it: everything CTest needs, or only the
# targets named with --target (scripts/build.sh --target program). Other arguments go to the
# configure step (-DZAVE_SANITIZE=..., -DZAVE_BENCHMARKS=OFF).
set -euo pipefail
cd "$(dirname "$0")/.."
configure=()
targets=()
while (($#)); do
  if [ "$1" = "--target" ] && (($# > 1)); then
    targets+=(--target "$2")
    shift 2
  else
    configure+=("$1")
    shift
  fi
done
cmake -S . -B build -G Ninja -DZAVE_WERROR=ON "${configure[@]}"
cmake --build build "${targets[@]}"

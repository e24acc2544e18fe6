#!/usr/bin/env bash
# Configures and builds the workstation into build/ (warnings are errors).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DZAVE_WERROR=ON "$@"
cmake --build build

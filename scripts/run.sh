#!/usr/bin/env bash
# Installs what is missing, builds the workstation and what it loads (no tests) and starts it
# with its embedded defaults.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
scripts/build.sh --target program
program=build/bin/Tremlo
if [ ! -x "$program" ]; then
  echo "The workstation program is not built yet." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$program" "$@"
fi
exec "$program" "$@"

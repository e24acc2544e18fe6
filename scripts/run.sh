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
  # The virtual screen's cookie is kept in the data root, where another terminal of the same
  # user finds it to take a picture of the screen (README).
  data_root=${ZAVE_HOME:-${XDG_DATA_HOME:-${HOME:-/tmp}/.local/share}/zave}
  mkdir -p "$data_root"
  cookie="$data_root/screen.xauth"
  (umask 077 && touch "$cookie")
  echo "Virtual screen: XAUTHORITY=$cookie (xauth -f $cookie list names its display)" >&2
  exec xvfb-run -a -f "$cookie" -s "-screen 0 1920x1080x24" "$program" "$@"
fi
exec "$program" "$@"

#!/usr/bin/env bash
# The README's simulator how-to shows how to run the simulator for every make it plays: each
# DEVICE the simulator's usage lists has a `zave-device-sim DEVICE --port ...` line there.
set -euo pipefail
root=${1:-$(dirname "$0")/..}
usage=$(grep -o 'DEVICE  [a-z |-]*' "$root/exercise/devices/sim/main.cpp" | head -1 | sed 's/^DEVICE  //')
if [ -z "$usage" ]; then
    echo "the simulator's usage lists no devices" >&2
    exit 1
fi
missing=0
for device in $(echo "$usage" | tr '|' ' '); do
    if ! grep -q "zave-device-sim $device --port COM[0-9]" "$root/README.md"; then
        echo "README.md does not say how to run the simulator for: $device" >&2
        missing=1
    fi
done
exit $missing

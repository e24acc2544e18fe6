#!/usr/bin/env bash
# The simulated clinic of document_save_tests (document/tests/clinic_simulation_tests.cpp) run for
# many histories on each engine, in shards side by side: how many histories ran on each engine,
# what they held, and which seeds broke which invariant. Never run by CTest; CONTRIBUTING.md lists it with the
# benchmarks. Build first: cmake --build build --target document_save_tests zave_orvilo
#
#   bench/clinic-simulation.sh [--sqlite 1000] [--postgres 50] [--first-seed 1] [--steps 30]
#                              [--jobs 4] [--build build]
#
# The PostgreSQL histories run against the test server of scripts/postgres-test-server.sh, which
# this script starts. Every shard's whole output stays in the folder named at the end, with the
# steps of each failing history.
set -euo pipefail
cd "$(dirname "$0")/.."

sqlite=1000
postgres=50
first=1
steps=30
jobs=4
build=build
while (($#)); do
  case "$1" in
    --sqlite) sqlite=$2 ;;
    --postgres) postgres=$2 ;;
    --first-seed) first=$2 ;;
    --steps) steps=$2 ;;
    --jobs) jobs=$2 ;;
    --build) build=$2 ;;
    *)
      sed -n '2,12s/^# \{0,1\}//p' "$0" >&2
      exit 2
      ;;
  esac
  shift 2
done
binary="$build/bin/document_save_tests"
if [ ! -x "$binary" ]; then
  echo "clinic-simulation: no $binary (cmake --build $build --target document_save_tests zave_orvilo)" >&2
  exit 1
fi
logs=$(mktemp -d /tmp/zave-clinic-XXXXXX)
if ((postgres > 0)); then
  # shellcheck source=../scripts/postgres-test-server.sh
  source scripts/postgres-test-server.sh
fi

# Runs `count` histories on that engine from the first seed on, split in up to `jobs` shards.
run_engine() {
  local engine=$1 count=$2
  ((count > 0)) || return 0
  local per=$(((count + jobs - 1) / jobs)) seed=$first left=$count shard=0 n
  while ((left > 0)); do
    n=$((left < per ? left : per))
    ZAVE_CLINIC_HISTORIES=$n ZAVE_CLINIC_FIRST_SEED=$seed ZAVE_CLINIC_STEPS=$steps \
      "$binary" --gtest_filter="*ClinicSimulationTest.Every*/$engine" >"$logs/$engine-$shard.log" 2>&1 &
    seed=$((seed + n))
    left=$((left - n))
    shard=$((shard + 1))
  done
  wait
}

# What the shards of that engine say: the histories that ran, and the failing seeds by invariant.
summarize() {
  local engine=$1 count=$2 log ran=0 n
  ((count > 0)) || return 0
  for log in "$logs/$engine"-*.log; do
    n=$(sed -n "s/^\[clinic\] $engine: \([0-9]*\) histories.*/\1/p" "$log")
    if [ -z "$n" ]; then
      echo "$engine: $log ended without its summary (skipped, or the test stopped)"
      continue
    fi
    ran=$((ran + n))
  done
  local failed sketch
  failed=$(cat "$logs/$engine"-*.log | sed -n "s/^\[clinic\] $engine seed \([0-9]*\) failed \([^(]*\) (.*/\1 \2/p" | sort -n)
  # "(workstations 3, findings 14, marks 5, backups 4, put-backs 3, ...)", added up.
  sketch=$(cat "$logs/$engine"-*.log | sed -n "s/^\[clinic\] $engine seed .*(\(.*\))$/\1/p" |
    awk -F', ' '{ for (i = 1; i <= NF; ++i) { split($i, kv, " "); if (kv[1] == "workstations") w[kv[2]]++; else s[kv[1]] += kv[2] } }
         END { printf "%d with 2 workstations, %d with 3; %d findings and %d marks written, %d backups, %d put back, %d own data put back, %d books copied, %d restarts, %d answers not the default, %d long runs of stores; %.0f s of histories",
               w[2], w[3], s["findings"], s["marks"], s["backups"], s["put-backs"], s["own-data-put-back"], s["books-copied"], s["restarts"], s["answers-not-default"], s["long-runs"], s["seconds"] }')
  echo "$engine: $ran histories of $steps steps ran from seed $first ($sketch); $(printf '%s' "$failed" | grep -c . || true) failed"
  local invariant seeds
  for invariant in I1 I2 I3 other; do
    seeds=$(printf '%s\n' "$failed" | awk -v i="$invariant" '{ for (k = 2; k <= NF; ++k) if ($k == i) print $1 }')
    [ -n "$seeds" ] || continue
    echo "  $invariant: $(printf '%s\n' "$seeds" | wc -l) (seeds $(printf '%s\n' "$seeds" | tr '\n' ' ' | sed 's/ $//'))"
  done
}

run_engine SQLite "$sqlite"
run_engine PostgreSQL "$postgres"
summarize SQLite "$sqlite"
summarize PostgreSQL "$postgres"
echo "Each shard's output, with the steps of every failing history: $logs"
echo "One history again: ZAVE_CLINIC_HISTORIES=1 ZAVE_CLINIC_FIRST_SEED=<seed> ZAVE_CLINIC_STEPS=$steps" \
  "$binary --gtest_filter='*ClinicSimulationTest.Every*/SQLite' (or /PostgreSQL, with the test server)"

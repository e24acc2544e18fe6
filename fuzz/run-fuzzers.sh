#!/usr/bin/env bash
# Runs the readers' fuzzers (and the archive's) for longer than the tests do, each from its seed
# corpus into a corpus of its own that grows from run to run:
#     fuzz/run-fuzzers.sh [seconds per fuzzer, default 600] [build folder, default build] [name filter]
# Findings (crash-*, leak-*, timeout-*, oom-*) land in <build>/fuzz/long/<fuzzer>/; a non-zero
# exit says at least one fuzzer found something.
set -u
seconds=${1:-600}
build=${2:-build}
filter=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
# Leaks of the system's libraries that the readers cannot free are not findings.
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
status=0
run() {
  local name=$1 program=$2 seeds=$3 max_len=$4
  local work="$build/fuzz/long/$name"
  mkdir -p "$work/corpus"
  echo "== $name ($seconds s)"
  if ! "$program" "$work/corpus" "$seeds" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 \
       -malloc_limit_mb=64 -print_final_stats=1 -artifact_prefix="$work/"; then
    echo "!! $name found something: see $work" >&2
    status=1
  fi
}
for source in "$here"/*_fuzzer.cpp; do
  name=$(basename "$source" .cpp)
  [ -n "$filter" ] && [[ $name != *$filter* ]] && continue
  program="$build/bin/$name"
  if [ ! -x "$program" ]; then
    echo "skipped $name: $program is not built" >&2
    continue
  fi
  max_len=4096
  case $name in
    settings_file_fuzzer | print_config_fuzzer) max_len=8192 ;;
    study_file_fuzzer) max_len=16384 ;;
  esac
  run "$name" "$program" "$here/corpus/$name" "$max_len"
done
if [ -z "$filter" ] || [[ archive_fuzzer == *$filter* ]]; then
  [ -x "$build/platform/archive/archive_fuzzer" ] &&
    run archive_fuzzer "$build/platform/archive/archive_fuzzer" "$here/../platform/archive/fuzz/corpus" 4096
fi
exit $status

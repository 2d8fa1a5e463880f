#!/usr/bin/env bash
# Builds the fuzz targets (the `fuzz` preset, clang), writes the seed corpus and runs each
# target for a bounded time.
#
#   bash fuzz/run.sh [SECONDS]     SECONDS per target, 60 if not given
#
# Each target keeps its corpus in build/fuzz/corpus-TARGET, so later runs go on from there;
# a crash, sanitizer report, timeout or memory blow-up is written to build/fuzz/artifacts-TARGET/
# and makes the script exit non-zero. Reproduce one with: build/fuzz/fuzz/fuzz_TARGET FILE
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=$PWD/build/fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds"
"$build/fuzz/make_corpus" "$seeds"

# The targets write each input as a file; memory is the faster place for that.
scratch=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch=/dev/shm; fi

# Per target: the largest input tried, then its own options. The cut needs the tracks of all
# fifteen rows (about 100 KiB); varnop reports every short row on standard error, so the cut
# runs with its standard error closed (libFuzzer and the sanitizers still report), as do the
# programs for dumps.
declare -A max_len=([reader]=32768 [cut]=131072 [dumps]=32768 [formats]=65536 [files]=16384)
declare -A options=([reader]="" [cut]="-close_fd_mask=2" [dumps]="-close_fd_mask=2" [formats]="" [files]="")

status=0
for target in reader cut dumps formats files; do
  corpus=$build/corpus-$target
  artifacts=$build/artifacts-$target
  log=$build/fuzz-$target.log
  mkdir -p "$corpus" "$artifacts"
  echo "fuzz_$target: ${seconds}s"
  # Paths are absolute: the cut target works inside its own scratch folder.
  # shellcheck disable=SC2086
  if TMPDIR=$scratch "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=30 \
       -rss_limit_mb=2048 -max_len="${max_len[$target]}" -print_final_stats=1 \
       -artifact_prefix="$artifacts/" ${options[$target]} "$corpus" "$seeds" >"$log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec)' "$log" || true
  else
    tail -n 60 "$log"
    echo "fuzz_$target: REPORT (log: $log, input in $artifacts/)"
    status=1
  fi
done
exit $status

#!/usr/bin/env bash
# Builds the fuzz targets of the record readers with clang (libFuzzer, ASan
# and UBSan) by the README's command and runs each over the seed records for
# a short time: SECONDS each (default 30). A crash, a sanitizer report or a
# leak fails the run; the target's log is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
bash scripts/setup.sh
dir=build/fuzz
CXX=clang++ cmake -S . -B "$dir" -G Ninja -DKIV_FUZZ=ON -DKIV_BUILD_GUI=OFF -DKIV_BUILD_TESTS=OFF -DKIV_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir"
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1
status=0
for target in "$dir"/tests/fuzz/*_fuzz; do
  name=$(basename "$target")
  # New inputs go to a scratch corpus; the seeds stay as they are.
  corpus=$(mktemp -d)
  log="$dir/$name.log"
  set +e
  "$target" -max_total_time="$seconds" -print_final_stats=1 "$corpus" tests/data/record tests/data/checkmate \
    >"$log" 2>&1 &
  pid=$!
  wait "$pid"
  rc=$?
  set -e
  rm -rf "$corpus"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  if [ "$rc" -ne 0 ]; then
    echo "$name: failed (status $rc), log $log"
    tail -n 60 "$log"
    status=1
  else
    echo "$name: ${runs:-?} inputs in ${seconds}s, no fault"
  fi
done
exit "$status"

#!/usr/bin/env bash
# Sets up, builds and runs every test. With --sanitize, the build uses ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=build/test
args=(-DCMAKE_BUILD_TYPE=Checked)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build/sanitize
  args=(-DCMAKE_BUILD_TYPE=Checked -DKIV_SANITIZE=ON)
fi
cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"

#!/usr/bin/env bash
# Sets up, builds and runs every test. With --sanitize, the build uses ASan and UBSan;
# with --tsan, ThreadSanitizer over the thread tests and a parallel search.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=build/test
args=(-DCMAKE_BUILD_TYPE=Checked)
case "${1:-}" in
  --sanitize)
    dir=build/sanitize
    args=(-DCMAKE_BUILD_TYPE=Checked -DKIV_SANITIZE=ON) ;;
  --tsan)
    # Only the tests of code shared between threads (*_thread_test.cc) and
    # one short parallel search of bench/search.
    dir=build/tsan
    args=(-DCMAKE_BUILD_TYPE=Checked -DKIV_TSAN=ON -DKIV_BUILD_GUI=OFF) ;;
esac
cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"

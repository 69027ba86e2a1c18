#!/usr/bin/env bash
# Sets up, builds (Release) and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_TESTS=OFF -DKIV_BUILD_BENCH=OFF >/dev/null
cmake --build build/release
# The data files the build made (weights, tables) are in the build's data home.
if [ -z "${KAVREL_HOME:-}" ] && [ -z "${KIV_HOME:-}" ]; then
  export KAVREL_HOME="$PWD/build/release/home"
fi
if [ -x build/release/gui/kavrel ]; then
  exec build/release/gui/kavrel "$@"
else
  exec build/release/tools/initial_position "$@"
fi

#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers on and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQELO_SANITIZE=ON -DQELO_WERROR=ON
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"

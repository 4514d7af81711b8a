#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on
# a scratch copy of its saved corpus. Usage: scripts/fuzz.sh [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQELO_FUZZ=ON -DQELO_TESTS=OFF -DQELO_WERROR=ON
cmake --build "$build"
for target in "$build"/fuzz/*_fuzz; do
    name=$(basename "$target" _fuzz)
    scratch=$(mktemp -d)
    cp -r "fuzz/corpus/$name/." "$scratch/"
    echo "== fuzzing $name for ${seconds}s"
    # Crashes and slow inputs are kept in the build folder, not the tree.
    mkdir -p "$build/artifacts"
    "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$name-" "$scratch" 2>&1 | tail -n 3
    rm -rf "$scratch"
done

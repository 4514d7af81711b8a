#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on
# a scratch copy of its saved corpus, as many at once as there are cores.
# Usage: scripts/fuzz.sh [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQELO_FUZZ=ON -DQELO_TESTS=OFF -DQELO_WERROR=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG"
cmake --build "$build" --target fuzz-targets
# Crashes and slow inputs are kept in the build folder, not the tree.
mkdir -p "$build/artifacts" "$build/logs"

fuzz_one() {
    local target=$1 name scratch status=0
    name=$(basename "$target" _fuzz)
    scratch=$(mktemp -d)
    cp -r "fuzz/corpus/$name/." "$scratch/"
    "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$name-" "$scratch" >"$build/logs/$name.log" 2>&1 ||
        status=$?
    rm -rf "$scratch"
    echo "== fuzzed $name for ${seconds}s (status $status)"
    tail -n 3 "$build/logs/$name.log"
    return "$status"
}
export -f fuzz_one
export seconds build
printf '%s\n' "$build"/fuzz/*_fuzz | xargs -P "$(nproc)" -I{} bash -c 'fuzz_one {}'

#!/usr/bin/env bash
# Builds the test program with ThreadSanitizer in its own build folder and runs
# the tests whose code crosses threads, each several times; any report fails
# its test. Usage: scripts/tsan.sh [repeats] [ctest arguments...] (3 repeats
# by default).
set -euo pipefail
cd "$(dirname "$0")/.."
repeats=${1:-3}
shift $(($# > 0 ? 1 : 0))
build=build/tsan

# The suites that run code on more than one thread: the supervisor's sub thread
# and the game set-up, the loading thread, whole program runs and their
# tear-downs, animation loading waits, text rendered off the main thread, the
# music stream thread, the SDL audio callback, the snapshot thread, the loader
# threads of the demo stage and player tests, a script run on another thread,
# the shared locks, generators and buffers, and the X error watch, which the
# error handler reads on whichever thread reads from a connection (a display
# suite, on an X server of its own). Only their files are compiled.
suites=(
    ThreadTest GameTest GameStartTest LoadingTest SceneSwitchTest FrameLoopTest
    AppMainTest BootErrorsTest SceneTearDownTest AnmLoadTest EclResourceTest
    AsciiJpTest GrpFontTest MusicTest SdlAudio SnapshotTest
    DemoPlayGameTest DemoStageTest ScriptTest
    InputKeyName RandInf StagePath LzssCodec GlWindowWatchTest
)
list=$(IFS=';'; echo "${suites[*]}")
# Warnings are held to by the test build; this optimised one would also stop on
# GCC 12's false overflow warnings inside the standard library's vector.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQELO_TSAN=ON -DQELO_WERROR=OFF \
    -DQELO_TSAN_SUITES="$list"
cmake --build "$build" --target qelo_tests

# CTest names a suite, a parameterised suite (Files/BootErrorsTest), a shard
# of one (Suite:2) or a display suite (display.Suite).
regex="^(display\.|[A-Za-z]+/)?($(IFS='|'; echo "${suites[*]}"))(:[0-9]+)?\$"

export TSAN_OPTIONS="second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
# Without address randomisation: ThreadSanitizer cannot map its shadow memory
# under the larger randomisation of some kernels.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi
cd "$build"
# A suite renamed or gone would drop out of the run unseen.
listed=$(ctest -N)
for suite in "${suites[@]}"; do
    if ! grep -qE "Test +#[0-9]+: (display\.|[A-Za-z]+/)?$suite(:[0-9]+)?\$" <<<"$listed"; then
        echo "tsan.sh: no test of the suite $suite in $build" >&2
        exit 1
    fi
done
"${norandom[@]}" ctest --output-on-failure -j "$(nproc)" -R "$regex" --repeat until-fail:"$repeats" "$@"

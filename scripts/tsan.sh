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
# Warnings are held to by the test build; this optimised one would also stop on
# GCC 12's false overflow warnings inside the standard library's vector.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQELO_TSAN=ON -DQELO_WERROR=OFF
cmake --build "$build" --target qelo_tests

# The suites (or single tests) that run code on more than one thread: the
# supervisor's sub thread and the game set-up, the loading thread, whole
# program runs and their tear-downs, animation loading waits, text rendered off the main thread,
# the music stream thread, the SDL audio callback, the snapshot thread, the
# loader threads of the demo stage and player tests, and the shared locks,
# generators and buffers.
tests=(
    'ThreadTest\.' 'GameTest\.' 'GameStartTest\.' 'LoadingTest\.' 'SceneSwitchTest\.' 'FrameLoopTest\.'
    'AppMainTest\.' 'Files/BootErrorsTest\.' 'OpenMenus/SceneTearDownTest\.' 'AnmLoadTest\.' 'EclResourceTest\.'
    'AsciiJpTest\.' 'GrpFontTest\.' 'MusicTest\.' 'SdlAudio\.' 'SnapshotTest\.'
    'DemoPlayGameTest\.' 'DemoStageTest\.' 'ScriptTest\.ScriptRunOnAnotherThread'
    'InputKeyName\.' 'RandInf\.' 'StagePath\.' 'LzssCodec\.'
)
regex="^($(IFS='|'; echo "${tests[*]}"))"

export TSAN_OPTIONS="second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
# Without address randomisation: ThreadSanitizer cannot map its shadow memory
# under the larger randomisation of some kernels.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi
cd "$build"
"${norandom[@]}" ctest --output-on-failure -j "$(nproc)" -R "$regex" --repeat until-fail:"$repeats" "$@"

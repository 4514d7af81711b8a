#!/usr/bin/env bash
# A picture that cannot be made into a texture ends the program with its log
# in a box and a failure status, whether it is met while loading (the logo's
# sig.anm) or as a game starts (the enemies' enemy.anm). Each runs a copy of
# the program beside a data archive whose file has one broken byte.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
export QELO_LOG_STDERR=1
tools=$(dirname "$bin")

# A copy of the program in $work/$1 beside the demo data with file $1's first
# picture broken (its header chunk renamed, so it no longer decodes); answers
# the copy's path.
broken_copy() {
    local dir="$work/$1"
    mkdir -p "$dir/files"
    "$tools/qelo-pack" extract "$tools/qelotr.dat" "$dir/files" > /dev/null || fail "cannot unpack"
    python3 - "$dir/files/$1" << 'EOF' || fail "no picture in $1"
import sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
at = data.index(b'\x89PNG\r\n\x1a\n') + 12
assert data[at:at + 4] == b'IHDR'
data[at] = ord('X')
open(path, 'wb').write(data)
EOF
    "$tools/qelo-pack" create "$dir/qelotr.dat" "$dir/files" > /dev/null || fail "cannot pack"
    cp "$bin" "$dir/qelo" && cp "$tools/uqbgm_tr.dat" "$dir/" || fail "cannot copy the program"
    echo "$dir/qelo"
}

# The program ended by way of its log box, with a failure status and the
# broken file named in its log.
ended_with_box() {
    close_log_box "$pid" "$work/err"
    wait "$pid" && fail "exit status 0 after a picture could not be made"
    pid=0
    grep -q "Error ::postload: $1" "$work/err" || fail "the log does not name $1"
    grep -q 'が作成できません' "$work/err" || fail "the log does not say the texture failed"
}

stage="settings"
prepare_config 3
good=$bin

stage="logo"
bin=$(broken_copy sig.anm) || exit 1
start
ended_with_box sig.anm

# The title comes up; its confirm key is pressed until the game's set-up
# meets the broken file and the program ends.
stage="game start"
bin=$(broken_copy enemy.anm) || exit 1
start
id=$(wait_window "$title") || exit 1
wait_loaded
# Pressed as press does, but the program stops reading keys (and writing
# frames) once its box is up, or it has ended: the reader's answer then
# is that it ended, or a time-out while the box waits.
boxed() { ! kill -0 "$pid" 2>/dev/null || xwininfo -root -tree 2>/dev/null | grep -q '"log":'; }
trace_now
limit=$(($(frame_now) + 3000))
key_window
tq patience 10
until boxed; do
    [ "$(frame_now)" -le "$limit" ] || fail "the game never met the broken file"
    tq_ended=1 tq_stalled=1 tq press z
    [ "$tstatus" = ended ] && break
done
tq up z
tq patience 0
ended_with_box enemy.anm
bin=$good
echo "pictures ok"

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
# Pressed as press does, but the program stops reading keys once its box is
# up (or it has ended).
boxed() { ! kill -0 "$pid" 2>/dev/null || xwininfo -root -tree 2>/dev/null | grep -q '"log":'; }
z_read() { trace_read; grep -aqE -- "$(key_down_pattern 90)" <<< "$tline"; }
trace_read
limit=$(($(frame_now) + 3000))
deadline=$(wall_cap 3000)
until boxed; do
    [ "$(frame_now)" -le "$limit" ] || fail "the game never met the broken file"
    [ "$SECONDS" -lt "$deadline" ] || fail "the game never met the broken file: the program stalled"
    xdotool windowfocus --sync "$id" keydown z 2>/dev/null
    until boxed || z_read; do sleep 0.05; done
    xdotool keyup z 2>/dev/null
    until boxed || ! z_read; do sleep 0.05; done
done
ended_with_box enemy.anm
bin=$good
echo "pictures ok"

#!/usr/bin/env bash
# The key configuration from the options: on the keyboard page A takes the
# shot; in play holding Z then fires nothing, holding A fires (shots above
# the player). Then a replay that cannot be written
# (its folder is a file): the pause menu's slot list stays open, and a
# termination signal there still ends the program at once, its log (with
# the write error) on standard error rather than in a box.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

checker="$(dirname "$0")/screens.py"
# A key for the keyboard page, which takes a held key once 15 frames have
# passed since the last: pressed (let go as soon as read), then 20 frames.
assign() {
    press "$1"
    wait_frames 20
}

stage="settings"
prepare_config 3
export QELO_TRACE_PLAY=1
stage="title"
start_loaded
wait_menu
tries=5 snapshot_until e2e-keys-title.png || { cat "$work/check"; fail "no title"; }
stage="key configuration"
press Up Up Up z
title_state 3
# Down to Key Config, each step seen; its device page opens 30 frames after.
for _ in $(seq 12); do
    snapshot "$id" e2e-keys-options.png
    python3 "$checker" "$shot" options 640x480 3 100 > "$work/check" 2>&1 && break
    press Down
    wait_frames 10
done
python3 "$checker" "$shot" options 640x480 3 100 || fail "the options never reached Key Config"
press z
wait_frames 60
screen e2e-keys-devices.png devices
# The keyboard's button page: A for the shot; the other seven keep their
# keys (each taken again moves the cursor on), and any key on Quit leaves.
press z
wait_frames 40
for key in a x Shift_L Escape Up Down Left Right Return; do assign "$key"; done
wait_frames 60
screen e2e-keys-devices2.png devices
# Quit on the device page, Quit on the options: the shot key confirms now.
press Down Down a
wait_frames 40
press x x
# The keyboard's eight keys (16-bit virtual-key codes from byte 40): A, X,
# Shift, Escape and the arrows.
keys="65 0 88 0 16 0 27 0 38 0 40 0 37 0 39 0"
stored() { od -An -tu1 -j 40 -N 16 "$cfg" | xargs; }
wait_until '[ "$(stored)" = "$keys" ]' 600 "the keys stored in qelo.cfg (it holds $(stored))"
stage="game"
# Back on Option: Game Start is three down round the end; A confirms
# through the start screens.
wait_menu
press Down Down Down
trace_read
limit=$(($(frame_now) + 3000))
until grep -aq ' play [0-9]' "$tnew"; do
    [ "$(frame_now)" -le "$limit" ] || fail "the shot key A never started a game"
    alive "in the menus"
    press a
done
wait_trace 'lives' 60
stage="holding Z"
hold z
wait_frames 180
tries=15 screen e2e-keys-z.png shots none
release z
stage="holding A"
hold a
wait_frames 120
tries=15 screen e2e-keys-a.png shots some
release a

stage="failed save"
rm -rf "$replays" && echo > "$replays"
press Escape
pause_state 6
press Down Down a
pause_state 9
press Up a
pause_state 11
press a
pause_state 12
# Eight letters move the cursor to the end mark, where the shot key ends
# the name.
press a a a a a a a a a
wait_until 'grep -aq "qelo_01.rpy" "$work/err"' 600 "a write error in the log"
pause_state 11 10
snapshot "$id" e2e-keys-save-failed.png
stage="signal in the slot list"
kill -TERM "$pid"
deadline=$((SECONDS + 120))
while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end on SIGTERM after a failed save"
wait "$pid"
status=$?
pid=0
[ "$status" -eq 1 ] || fail "exit status $status after a logged write error"
grep -aq '^log$' "$work/err" || fail "the log was not written to standard error at the end"
grep -aq 'could not be shown' "$work/err" && fail "a log box was tried"
echo "keys ok"

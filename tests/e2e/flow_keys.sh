#!/usr/bin/env bash
# The key configuration from the options: on the keyboard page the
# screenshot key is refused and A takes the shot; in play holding Z then
# fires nothing, holding A fires (shots above the player). Then a replay that cannot be written
# (its folder is a file): the pause menu's slot list stays open, and a
# termination signal there still ends the program at once, its log (with
# the write error) on standard error rather than in a box.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

checker="$(dirname "$0")/screens.py"
# A key for the keyboard page, which takes a held key once 15 frames have
# passed since the last and moves its cursor on: pressed (let go as soon as
# read) until the cursor has moved on by one. A second take of one press
# (held past 15 frames) cannot be undone here: the flow says so.
assign() {
    local at
    trace_now
    field keyConfigCursor
    at=$value
    press_until "$1" " keyConfigCursor ($((at + 1))|$((at + 2))) " 40
    field keyConfigCursor
    [ "$value" -eq $((at + 1)) ] || fail "one press of $1 was taken twice (cursor $at to $value)"
}

stage="settings"
prepare_config 3
export QELO_TRACE_PLAY=1
stage="title"
start_loaded
wait_menu
tries=5 want=' title 1 ' snapshot_until e2e-keys-title.png || { cat "$work/check"; fail "no title"; }
stage="key configuration"
move_to titleCursor 7
title_to 3
wait_frame ' options 2 ' 600 "the options taking keys"
move_to optionsCursor 3
want=' options 2 optionsCursor 3 ' screen e2e-keys-options.png options 640x480 3 100
# Its device page opens some 30 frames after.
press_until z ' options 3 '
wait_frame ' keyConfig 1 keyConfigSub 2 ' 600 "the key configuration's device page"
wait_frames 20
want=' keyConfig 1 ' screen e2e-keys-devices.png devices
# The keyboard's button page: Home, the screenshot key, takes its picture
# and is refused (the cursor stays on Shot); A for the shot; the other seven
# keep their keys (each taken again moves the cursor on), and any key on
# Quit leaves.
move_to keyConfigCursor 0
press_until z ' keyConfig 1 keyConfigSub 3 | keyConfig 2 '
wait_frame ' keyConfig 2 keyConfigSub 2 ' 600 "the keyboard's button page"
wait_frames 20
keyboard=' keyConfig 2 keyConfigSub 2 keyConfigCursor 0 '
snapshot "$id" e2e-keys-keyboard.png "$keyboard" || wrong_state e2e-keys-keyboard.png "$keyboard"
wait_frames 20
trace_now
field keyConfigCursor
[ "$value" -eq 0 ] || fail "the screenshot key Home was taken for the shot (cursor on $value)"
for key in a x Shift_L Escape Up Down Left Right; do assign "$key"; done
press_until Return ' keyConfig 2 keyConfigSub 3 | keyConfig 1 '
wait_frame ' keyConfig 1 keyConfigSub 2 ' 600 "the device page again"
wait_frames 20
want=' keyConfig 1 ' screen e2e-keys-devices2.png devices
# Quit on the device page, Quit on the options: the shot key confirms now.
confirm_key=a
move_to keyConfigCursor 2
press_until a ' keyConfig (3|-1) '
wait_frame ' options 2 .* keyConfig -1 ' 600 "the options again"
press_until x ' optionsCursor 5 '
press_until x ' options (5|-1) '
# The keyboard's eight keys (16-bit virtual-key codes from byte 40): A, X,
# Shift, Escape and the arrows.
keys="65 0 88 0 16 0 27 0 38 0 40 0 37 0 39 0"
stored() { od -An -tu1 -j 40 -N 16 "$cfg" | xargs; }
wait_until '[ "$(stored)" = "$keys" ]' 600 "the keys stored in qelo.cfg (it holds $(stored))"
stage="game"
# Back on Option: down to Game Start; A confirms through the start screens.
wait_menu
move_to titleCursor 0
trace_now
limit=$(($(frame_now) + 3000))
until frame_within ' play [0-9]' 0; do
    [ "$(frame_now)" -le "$limit" ] || fail "the shot key A never started a game"
    press a
    frame_within ' play [0-9]' 10 && break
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
# Eight letters move the cursor to the end mark, where the shot key ends
# the name; the slot list stays open.
save_replay_name e2e-keys
wait_until 'grep -aq "qelo_01.rpy" "$work/err"' 600 "a write error in the log"
pause_state 11 10
snapshot "$id" e2e-keys-save-failed.png ' pauseSub 11 ' || wrong_state e2e-keys-save-failed.png ' pauseSub 11 '
stage="signal in the slot list"
kill -TERM "$pid"
deadline=$((SECONDS + 900))
while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end on SIGTERM after a failed save"
wait "$pid"
status=$?
pid=0
[ "$status" -eq 1 ] || fail "exit status $status after a logged write error"
grep -aq '^log$' "$work/err" || fail "the log was not written to standard error at the end"
grep -aq 'could not be shown' "$work/err" && fail "a log box was tried"
echo "keys ok"

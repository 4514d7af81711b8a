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
# A key for the keyboard page, which takes a held key once every 15 frames:
# held for fewer than that, in one xdotool call.
assign() {
    xdotool windowfocus --sync "$id" keydown "$1" sleep 0.15 keyup "$1" 2>/dev/null
    sleep 1
}

stage="settings"
prepare_config 3
export QELO_TRACE_PLAY=1
stage="title"
start_loaded
tries=20 snapshot_until e2e-keys-title.png || { cat "$work/check"; fail "no title"; }
# The menu shows some 130 frames before it takes keys.
sleep 8
stage="key configuration"
tap Up Up Up z
sleep 4
# Down to Key Config, each step seen; its device page opens 30 frames after.
for _ in $(seq 12); do
    snapshot "$id" e2e-keys-options.png
    python3 "$checker" "$shot" options 640x480 3 100 > "$work/check" 2>&1 && break
    tap Down
done
python3 "$checker" "$shot" options 640x480 3 100 || fail "the options never reached Key Config"
tap z
sleep 4
screen e2e-keys-devices.png devices
# The keyboard's button page: A for the shot; the other seven keep their
# keys (each taken again moves the cursor on), and any key on Quit leaves.
tap z
sleep 2
for key in a x Shift_L Escape Up Down Left Right Return; do assign "$key"; done
sleep 2
screen e2e-keys-devices2.png devices
# Quit on the device page, Quit on the options: the shot key confirms now.
tap Down Down a
sleep 2
tap x x
deadline=$((SECONDS + 20))
# The keyboard's eight keys (16-bit virtual-key codes from byte 40): A, X,
# Shift, Escape and the arrows.
keys="65 0 88 0 16 0 27 0 38 0 40 0 37 0 39 0"
until [ "$(od -An -tu1 -j 40 -N 16 "$cfg" | xargs)" = "$keys" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "qelo.cfg holds keys $(od -An -tu1 -j 40 -N 16 "$cfg" | xargs)"
    sleep 0.5
done
stage="game"
# Back on Option: Game Start is three down round the end; A confirms
# through the start screens.
tap Down Down Down
deadline=$((SECONDS + 120))
until grep -aq '^play [0-9]*s:' "$work/err"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the shot key A never started a game"
    kill -0 "$pid" 2>/dev/null || fail "the program ended in the menus"
    press a
    sleep 0.5
done
wait_trace 'lives' 60
stage="holding Z"
hold z
sleep 3
tries=15 screen e2e-keys-z.png shots none
release z
stage="holding A"
hold a
sleep 2
tries=15 screen e2e-keys-a.png shots some
release a

stage="failed save"
rm -rf "$replays" && echo > "$replays"
press Escape
sleep 3
tap Down Down a
sleep 3
tap Up a
sleep 3
press a
sleep 2
# Eight letters move the cursor to the end mark, where the shot key ends
# the name (a slow frame loop may miss a press: more go until it is taken).
press a a a a a a a a
deadline=$((SECONDS + 40))
until grep -aq 'qelo_01.rpy' "$work/err"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "no write error in the log"
    press a
    sleep 2
done
sleep 1
snapshot "$id" e2e-keys-save-failed.png
stage="signal in the slot list"
kill -TERM "$pid"
for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end on SIGTERM after a failed save"
wait "$pid"
status=$?
pid=0
[ "$status" -eq 1 ] || fail "exit status $status after a logged write error"
grep -aq '^log$' "$work/err" || fail "the log was not written to standard error at the end"
grep -aq 'could not be shown' "$work/err" && fail "a log box was tried"
echo "keys ok"

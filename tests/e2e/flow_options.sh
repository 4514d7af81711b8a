#!/usr/bin/env bash
# The options from the title: a step of the screen mode turns the 640 x 480
# window into the borderless one over the desktop, a step down of the music
# volume reaches qelo.cfg when the options close (and shows as 95%), and
# after a restart the program opens in that mode and keeps that volume.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

checker="$(dirname "$0")/screens.py"

geometry() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'; }
cfg_byte() { od -An -tu1 -j "$1" -N 1 "$cfg" | tr -d ' '; }

stage="settings"
prepare_config 3
[ "$(cfg_byte 126)" -eq 100 ] || fail "the music volume does not start at 100"
stage="title"
start_loaded
tries=20 snapshot_until e2e-options-title.png || { cat "$work/check"; fail "no title"; }
# The menu shows some 130 frames before it takes keys.
sleep 8
[ "$(geometry "$id")" = "640x480" ] || fail "the window opened at $(geometry "$id")"
stage="options"
# Option, three up from Game Start round the menu's end.
tap Up Up Up z
sleep 3
screen e2e-options.png options 640x480 0 100
stage="screen mode"
# The window is made again in its new mode. A step a slow frame loop missed
# is made again once the old window has stood for 30 seconds.
resized() {
    id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && [ "$(geometry "$id")" = "2560x2048" ]
}
for _ in 1 2 3; do
    tap Right
    deadline=$((SECONDS + 30))
    until resized || [ "$SECONDS" -ge "$deadline" ]; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended on the mode change"
        sleep 0.5
    done
    resized && break
done
resized || fail "the window stayed at $(geometry "$id")"
sleep 2
screen e2e-options-borderless.png options 1280x960 0 100
stage="music volume"
tap Down
tries=8 screen e2e-options-bgm.png options 1280x960 1 100
tap Left
sleep 1
screen e2e-options-volume.png options 1280x960 1 95
[ "$(cfg_byte 126)" -eq 100 ] || fail "qelo.cfg changed before the options closed"
# Cancel goes to Quit, a second one leaves.
tap x x
deadline=$((SECONDS + 20))
until [ "$(cfg_byte 126)" -eq 95 ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "leaving the options did not write the volume: $(cfg_byte 126)"
    sleep 0.5
done
[ "$(cfg_byte 120)" -eq 8 ] || fail "qelo.cfg holds screen mode $(cfg_byte 120)"
close
clean_log

stage="restart"
# The restart opens the window in the mode kept; the file it writes back at
# its end still holds both.
start
id=$(wait_window "$title") || exit 1
sleep 0.5
[ "$(geometry "$id")" = "2560x2048" ] || fail "after a restart the window is $(geometry "$id")"
wait_loaded
close
clean_log
[ "$(cfg_byte 126)" -eq 95 ] && [ "$(cfg_byte 120)" -eq 8 ] ||
    fail "the restart lost the settings: volume $(cfg_byte 126), mode $(cfg_byte 120)"
echo "options ok"

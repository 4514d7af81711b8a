#!/usr/bin/env bash
# The options from the title: a step of the screen mode to the left turns the
# 640 x 480 window into full-screen mode 0, its whole picture on the screen,
# and a step back undoes it; one to the right turns it into the borderless
# one over the desktop, a step down of the music volume reaches qelo.cfg
# when the options close (and shows as 95%), and after a restart the program
# opens in that mode and keeps that volume. A window mode too large for the
# desktop, set in qelo.cfg, opens as the largest window that fits and stays
# in the file.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

checker="$(dirname "$0")/screens.py"

cfg_byte() { od -An -tu1 -j "$1" -N 1 "$cfg" | tr -d ' '; }

stage="settings"
prepare_config 3
[ "$(cfg_byte 126)" -eq 100 ] || fail "the music volume does not start at 100"
stage="title"
start_loaded
wait_menu
tries=5 want=' title 1 ' snapshot_until e2e-options-title.png || { cat "$work/check"; fail "no title"; }
[ "$(geometry "$id")" = "640x480" ] || fail "the window opened at $(geometry "$id")"
stage="options"
move_to titleCursor 7
title_to 3
wait_frame ' options 2 ' 600 "the options taking keys"
want=' options 2 optionsCursor 0 ' screen e2e-options.png options 640x480 0 100
# The window takes its new mode (the window found again by its name) at the
# size $1.
resized() {
    id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && [ "$(geometry "$id")" = "$1" ]
}
stage="full screen"
# The mode to the left of 3 is the full-screen 640 x 480 one, 0: with no
# display mode of that size and no window manager here, the window covers
# the desktop itself, and the screen shows the whole picture fitted into it.
# A step back to the right makes it the 640 x 480 window again.
move_to optionsMode 0 Left Right
wait_until "resized $screen_size" 600 "the window over the desktop in full-screen mode 0"
wait_frame ' options 2 ' 600 "the options taking keys again"
wait_frames 60
snapshot "$id" e2e-options-fullscreen.png ' options 2 optionsCursor 0 optionsMode 0 ' ||
    wrong_state e2e-options-fullscreen.png ' options 2 optionsCursor 0 optionsMode 0 '
python3 "$(dirname "$0")/screenfit.py" "$shot" "$shots/e2e-options-fullscreen-screen.png" ||
    fail "full-screen mode 0 does not show the whole picture on the screen"
move_to optionsMode 3 Left Right
wait_until 'resized 640x480' 600 "the 640 x 480 window again"
wait_frame ' options 2 ' 600 "the options taking keys again"
stage="screen mode"
# The next mode to the right of 3 on this desktop is the borderless one, 8.
move_to optionsMode 8 Left Right
wait_until "resized $screen_size" 600 "the window in the borderless mode"
wait_frame ' options 2 ' 600 "the options taking keys again"
wait_frames 60
want=' options 2 optionsCursor 0 ' screen e2e-options-borderless.png options 1280x960 0 100
stage="music volume"
move_to optionsCursor 1
want=' options 2 optionsCursor 1 ' screen e2e-options-bgm.png options 1280x960 1 100
move_to optionsBgm 95 Left Right
wait_frames 30
want=' optionsCursor 1 optionsMode 8 optionsBgm 95 ' screen e2e-options-volume.png options 1280x960 1 95
[ "$(cfg_byte 126)" -eq 100 ] || fail "qelo.cfg changed before the options closed"
# Cancel goes to Quit, a second one leaves.
press_until x ' optionsCursor 5 '
press_until x ' options (5|-1) '
wait_until '[ "$(cfg_byte 126)" -eq 95 ]' 600 "the volume written on leaving the options"
[ "$(cfg_byte 120)" -eq 8 ] || fail "qelo.cfg holds screen mode $(cfg_byte 120)"
close
clean_log

stage="restart"
# The restart opens the window in the mode kept; the file it writes back at
# its end still holds both.
start
id=$(wait_window "$title") || exit 1
wait_geometry "$id" "$screen_size" "after a restart the window"
wait_loaded
close
clean_log
[ "$(cfg_byte 126)" -eq 95 ] && [ "$(cfg_byte 120)" -eq 8 ] ||
    fail "the restart lost the settings: volume $(cfg_byte 126), mode $(cfg_byte 120)"

stage="window larger than the desktop"
# Only the file reaches a window mode the desktop cannot hold (the dialog
# greys it, the options pass it over): the 1920 x 1440 window opens as the
# largest window the desktop holds, and the file keeps the player's mode.
read -r sw sh <<< "${screen_size/x/ }"
fit=640x480
for size in 960x720 1280x960 1920x1440; do
    [ "$sw" -ge "${size%x*}" ] && [ "$sh" -ge "${size#*x}" ] && fit=$size
done
poke 120 6
start
id=$(wait_window "$title") || exit 1
wait_geometry "$id" "$fit" "mode 6's window on $screen_size"
close
clean_log
[ "$(cfg_byte 120)" -eq 6 ] || fail "qelo.cfg holds screen mode $(cfg_byte 120), not the player's 6"
echo "options ok"

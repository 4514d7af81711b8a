#!/usr/bin/env bash
# The title's other screens: the manual's first pages, the music room's list
# and a track played from it, the player data's records and the
# achievements list.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

checker="$(dirname "$0")/screens.py"
# The framed panel a screen's rows stand on.
panel() {
    python3 "$checker" "$shots/$1" panel "${@:2}" > "$work/check" 2>&1 || { cat "$work/check"; fail "no panel on $1"; }
    cat "$work/check"
}

stage="settings"
prepare_config 3
stage="title"
start_loaded
wait_menu
tries=5 snapshot_until e2e-screens-title.png || { cat "$work/check"; fail "no title"; }
stage="manual"
# Manual, two up from Game Start round the menu's end.
press Up Up z
title_state 17
screen e2e-manual-index.png manual index
press z
wait_frames 30
screen e2e-manual-1.png manual 1
press Down
wait_frames 30
screen e2e-manual-2.png manual 2
press x
wait_frames 30
press x
stage="music room"
wait_menu
tries=5 snapshot_until e2e-screens-title2.png || { cat "$work/check"; fail "no title after the manual"; }
press Up Up z
title_state 14
screen e2e-music-room.png music list
panel e2e-music-room.png 50 90 352 262
press Down z
wait_frames 30
screen e2e-music-warning.png music warning
panel e2e-music-warning.png 92 312 604 472
press z
wait_frames 30
screen e2e-music-playing.png music playing "$shots/e2e-music-warning.png"
press x
stage="records"
wait_menu
tries=5 snapshot_until e2e-screens-title3.png || { cat "$work/check"; fail "no title after the music room"; }
press Up z
title_state 10
press z
title_state 11
screen e2e-records.png records
panel e2e-records.png 30 66 610 442
press x
title_state 10
stage="achievements"
press Down Down z
title_state 23
screen e2e-achievements.png achievements
panel e2e-achievements.png 114 106 526 232
press x
title_state 10
press x
wait_menu
tries=5 snapshot_until e2e-screens-title4.png || { cat "$work/check"; fail "no title after the player data"; }
close
clean_log
echo "screens ok"

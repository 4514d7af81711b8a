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
tries=5 want=' title 1 ' snapshot_until e2e-screens-title.png || { cat "$work/check"; fail "no title"; }
stage="manual"
move_to titleCursor 8
title_to 17
# The index and each page take keys 20 frames after they show.
wait_frame ' manual 1 manualSub 1 ' 600 "the manual's index"
wait_frames 30
want=' manual 1 manualSub 1 ' screen e2e-manual-index.png manual index
press_until z ' manualSub [2-5] '
wait_frame ' manualSub 4 manualCursor 0 ' 600 "the manual's first page"
wait_frames 30
want=' manualSub 4 manualCursor 0 ' screen e2e-manual-1.png manual 1
press_until Down ' manualCursor 1 '
wait_frame ' manualSub 4 manualCursor 1 ' 600 "the manual's second page"
wait_frames 30
want=' manualSub 4 manualCursor 1 ' screen e2e-manual-2.png manual 2
press_until x ' manualSub 1 '
wait_frames 30
press_until x ' manual (2|-1) '
stage="music room"
wait_menu
tries=5 want=' title 1 ' snapshot_until e2e-screens-title2.png || { cat "$work/check"; fail "no title after the manual"; }
move_to titleCursor 6
title_to 14
want=' title 14 titleSub 2 .* musicWarning 0 ' screen e2e-music-room.png music list
panel e2e-music-room.png 50 90 352 262
move_to titleCursor 1
press_until z ' musicWarning 1 '
wait_frames 30
want=' musicWarning 1 ' screen e2e-music-warning.png music warning
panel e2e-music-warning.png 92 312 604 472
press_until z ' musicWarning 0 '
wait_frames 30
want=' title 14 titleSub 2 .* musicWarning 0 ' screen e2e-music-playing.png music playing "$shots/e2e-music-warning.png"
title_to 1 x
stage="records"
wait_menu
tries=5 want=' title 1 ' snapshot_until e2e-screens-title3.png || { cat "$work/check"; fail "no title after the music room"; }
move_to titleCursor 5
title_to 10
move_to titleCursor 0
title_to 11
want=' title 11 ' screen e2e-records.png records
panel e2e-records.png 30 66 610 442
title_to 10 x
stage="achievements"
move_to titleCursor 2
title_to 23
want=' title 23 ' screen e2e-achievements.png achievements
panel e2e-achievements.png 114 106 526 232
title_to 10 x
title_to 1 x
wait_menu
tries=5 want=' title 1 ' snapshot_until e2e-screens-title4.png || { cat "$work/check"; fail "no title after the player data"; }
close
clean_log
echo "screens ok"

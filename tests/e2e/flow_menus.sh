#!/usr/bin/env bash
# The title's menus into a game: the main menu with its wave backdrop, the
# replay list while there are no replays (its rows, the title dimmed
# behind), the difficulty screen (Hard chosen), the character screen (the
# second), the stone screen with the main stone's card and the main stone
# changed, the loading mark clear of the pyramid as the game starts, and
# play with the second character and the stone gauge panel; the replay
# saved from it says Hard, its slot list over the darkened playfield. After
# a restart the stone screen shows the changed main stone.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

stage="settings"
prepare_config 3
export QELO_TRACE_PLAY=1
stage="title"
start_loaded
wait_menu
tries=5 want=' title 1 ' screen e2e-menu-title.png
stage="title wave"
tries=20 want=' title 1 ' screen e2e-menu-wave.png wave
stage="empty replay list"
move_to titleCursor 4
title_to 12
want=' title 12 ' screen e2e-replays-empty.png replays
python3 "$pngcheck" "$shots/e2e-replays-empty.png" dimmed > "$work/check" 2>&1 || { cat "$work/check"; fail "the title is not dimmed"; }
cat "$work/check"
title_to 1 x
stage="title again"
wait_menu
tries=5 want=' title 1 ' screen e2e-menu-title.png
stage="difficulty"
move_to titleCursor 0
title_to 5
# Hard: from Normal, one down.
move_to titleCursor 2
want=' title 5 .* titleCursor 2 ' screen e2e-difficulty.png difficulty
stage="character"
title_to 6
move_to titleCursor 1 Left Right
want=' title 6 .* titleCursor 1 ' screen e2e-character.png character
stage="stones"
title_to 7
# The main stone: up to its corner, its description on its card, open its
# list, the next stone, take it, back to the centre.
wait_frame ' stones 3 ' 600 "the stone screen's positions"
step_to stonePos 1 Up
wait_frames 30  # the card fades in, its lines one a frame
want=' stones 3 stonePos 1 ' screen e2e-stones-card.png stonecard
press_until z ' stones 4 '
wait_frames 30
want=' stones 4 ' screen e2e-stones-list.png stonelist
field stoneList
move_to stoneList $((value + 1))
press_until z ' stones [13] '
wait_frames 30
step_to stonePos 0 Down
wait_frames 30  # the description card fades out
want=' stones 3 stonePos 0 ' screen e2e-stones.png stones blue gem
stage="loading"
# The title shows the loading mark ten frames into its launch.
press_until z ' stones 5 | play [0-9]'
snap_when e2e-stones-loading.png ' title 7 titleSub 3 ' 600 12
python3 "$pngcheck" "$shots/e2e-stones-loading.png" stonesloading > "$work/check" 2>&1 || { cat "$work/check"; fail "the loading mark is not clear"; }
cat "$work/check"
stage="play"
wait_frame ' play [0-9]' 600 "a game started from the stone screen"
wait_trace 'lives' 60
wait_frames 120
want=' play [0-9]' screen e2e-play-second.png second
stage="rank"
save_replay_slot1 e2e-menus
python3 "$pngcheck" "$shots/e2e-menus-pause.png" darkened > "$work/check" 2>&1 || { cat "$work/check"; fail "the paused playfield is not darkened"; }
cat "$work/check"
python3 "$pngcheck" "$shots/e2e-menus-pause.png" paused > "$work/check" 2>&1 || { cat "$work/check"; fail "no pause menu panel"; }
cat "$work/check"
grep -aq 'Rank Hard' "$replays/qelo_01.rpy" || fail "the game was not played on Hard"
grep -aq 'Chara ' "$replays/qelo_01.rpy" || fail "no character in the replay"
close
clean_log

stage="restart"
start_loaded
wait_menu
tries=5 want=' title 1 ' screen e2e-menu-title2.png
title_to 5
title_to 6
move_to titleCursor 1 Left Right
title_to 7
wait_frame ' stones 3 ' 600 "the stone screen's positions"
want=' stones 3 ' screen e2e-stones-restart.png stones blue
close
clean_log
echo "menus ok"

#!/usr/bin/env bash
# The title's menus into a game: the main menu with its wave backdrop, the
# replay list while there are no replays (its rows, the title dimmed
# behind), the difficulty screen (Hard chosen), the character screen (the
# second), the stone screen with the main stone changed, and play with the
# second character and the stone gauge panel; the replay saved from it says
# Hard, its slot list over the darkened playfield. After a restart the stone screen
# shows the changed main stone.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

stage="settings"
prepare_config 3
export QELO_TRACE_PLAY=1
stage="title"
start_loaded
wait_menu
tries=5 screen e2e-menu-title.png
stage="title wave"
tries=20 screen e2e-menu-wave.png wave
stage="empty replay list"
press Down z
title_state 12
screen e2e-replays-empty.png replays
python3 "$pngcheck" "$shots/e2e-replays-empty.png" dimmed > "$work/check" 2>&1 || { cat "$work/check"; fail "the title is not dimmed"; }
cat "$work/check"
press x
stage="title again"
wait_menu
tries=5 screen e2e-menu-title.png
stage="difficulty"
press Up z
title_state 5
press Down
screen e2e-difficulty.png difficulty
stage="character"
press z
title_state 6
press Right
screen e2e-character.png character
stage="stones"
press z
# The main stone: up to its corner, open its list, the next stone, take it,
# back to the centre.
title_state 7
press Up z
wait_frames 30
screen e2e-stones-list.png stonelist
press Down z
wait_frames 30
press Down
screen e2e-stones.png stones blue gem
stage="play"
press z
wait_frame ' play [0-9]' 600 "game started from the stone screen"
wait_trace 'lives' 60
wait_frames 120
screen e2e-play-second.png second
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
tries=5 screen e2e-menu-title2.png
press z
title_state 5
press z
title_state 6
press Right z
title_state 7
screen e2e-stones-restart.png stones blue
close
clean_log
echo "menus ok"

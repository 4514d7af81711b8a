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
tries=20 screen e2e-menu-title.png
stage="title wave"
tries=20 screen e2e-menu-wave.png wave
stage="empty replay list"
press Down z
screen e2e-replays-empty.png replays
python3 "$pngcheck" "$shots/e2e-replays-empty.png" dimmed > "$work/check" 2>&1 || { cat "$work/check"; fail "the title is not dimmed"; }
cat "$work/check"
press x
stage="title again"
tries=20 screen e2e-menu-title.png
# A screen takes keys some 20 to 40 frames after the one before it was
# confirmed: a slow frame loop gets three seconds.
stage="difficulty"
press Up z
sleep 3
press Down
screen e2e-difficulty.png difficulty
stage="character"
press z
sleep 3
press Right
screen e2e-character.png character
stage="stones"
press z
# The main stone: up to its corner, open its list, the next stone, take it,
# back to the centre.
sleep 3
press Up z
sleep 2
screen e2e-stones-list.png stonelist
press Down z
sleep 2
press Down
screen e2e-stones.png stones blue gem
stage="play"
press z
wait_trace 'lives' 60
sleep 2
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
tries=20 screen e2e-menu-title2.png
press z
sleep 3
press z
sleep 3
press Right z
sleep 3
screen e2e-stones-restart.png stones blue
close
clean_log
echo "menus ok"

#!/usr/bin/env bash
# A continue through the menus, the game over reached for real (no
# QELO_PLAY_ON): a game started from the title has its credits; a player
# standing in the volleys loses every life, and the game-over menu opens on
# Continue (e2e-continue-menu.png, "Credit 3" at its foot). Continue brings
# the player back and play goes on with a continue used and a credit fewer
# (e2e-continue-play.png, the player back and shooting).
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
unset QELO_PLAY_ON

stage="settings"
prepare_config 3
stage="game"
start_game
wait_trace " continues 0 credits 3" 60
stage="game over"
# The last life: the next miss ends the game and its menu stops play (the
# play trace too; the frame trace goes on). A score that won a ranking
# place asks for its name first: the end entry (left off the grid's first
# column, up off its first row) takes the name as it stands.
wait_trace "^play [0-9]*s: lives 0 " 300
wait_frame ' pause 2 pauseSub (6|15) ' 36000 "the game-over menu or its ranking entry"
if [[ $tline == *" pauseSub 15 "* ]]; then
    wait_frames 35
    field nameCursor
    if [ "$value" != 90 ]; then
        step_to nameCursor 12 Left
        step_to nameCursor 90 Up
    fi
    press_until z ' pauseSub (?!15 )'
    wait_frame ' pause 2 pauseSub 6 ' 600 "the game-over menu after the ranking entry"
fi
wait_frames 35
tries=10 want=' pause 2 pauseSub 6 pauseCursor 0 ' screen e2e-continue-menu.png gameover 0
over=$(latest_trace)
stage="continue"
press_until z ' pauseSub 18 | pause 0 '
hold z
wait_trace " continues 1 credits 2" 60
# Play goes on: the trace keeps coming, from a later second of play.
seconds=$(sed 's/^play \([0-9]*\)s:.*/\1/' <<< "$over")
wait_until '[ "$(latest_trace | sed "s/^play \([0-9]*\)s:.*/\1/")" -gt $((seconds + 2)) ]' 600 \
    "play going on after the continue"
echo "  game over: ${over%$'\r'}"
echo "  then:      $(latest_trace | tr -d '\r')"
tries=15 screen e2e-continue-play.png game anywhere
release z
close
clean_log
echo "continue ok"

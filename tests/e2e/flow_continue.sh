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
# The last life: the next miss ends the game and its menu stops play, and
# with it the trace; the menu's picture says when it is up.
wait_trace "^play [0-9]*s: lives 0 " 300
tries=40 screen e2e-continue-menu.png gameover 0
over=$(latest_trace)
stage="continue"
press z
hold z
wait_trace " continues 1 credits 2" 60
# Play goes on: the trace keeps coming, from a later second of play.
seconds=$(sed 's/^play \([0-9]*\)s:.*/\1/' <<< "$over")
deadline=$((SECONDS + 60))
until [ "$(latest_trace | sed 's/^play \([0-9]*\)s:.*/\1/')" -gt $((seconds + 2)) ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "play did not go on after the continue: $(latest_trace)"
    kill -0 "$pid" 2>/dev/null || fail "the program ended after the continue"
    sleep 0.5
done
echo "  game over: ${over%$'\r'}"
echo "  then:      $(latest_trace | tr -d '\r')"
tries=15 screen e2e-continue-play.png game anywhere
release z
close
clean_log
echo "continue ok"

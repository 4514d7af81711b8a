#!/usr/bin/env bash
# The stones in the default mode (borderless dot by dot, render scale 2):
# the stone screen reached through the title's menus, each chosen stone's
# name by its gem, the main stone's description on its card, the loading
# mark clear of the pyramid as the game starts; then, with side 0's charge
# and stone-enemy counter preset, a stone enemy comes out at once with its
# notice, and the default main stone's attack runs once the shots' items
# top the charge up.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

stage="settings"
prepare_config 8
stage="stone screen"
export QELO_STONE_PRESET=99999,99999 QELO_TRACE_PLAY=1
start_loaded
wait_menu
title_to 5
title_to 6
title_to 7
wait_frame ' stones 3 ' 600 "the stone screen's positions"
wait_frames 30
want=' stones 3 stonePos 0 ' screen e2e-stones-mode8.png stones pink
step_to stonePos 1 Up
wait_frames 30  # the card fades in, its lines one a frame
want=' stones 3 stonePos 1 ' screen e2e-stones-card-mode8.png stonecard
step_to stonePos 0 Down
wait_frames 30
stage="loading"
press_until z ' stones 5 '
snap_when e2e-stones-loading-mode8.png ' title 7 titleSub 3 ' 600 12
python3 "$pngcheck" "$shots/e2e-stones-loading-mode8.png" stonesloading > "$work/check" 2>&1 || { cat "$work/check"; fail "the loading mark is not clear"; }
cat "$work/check"
stage="stones"
wait_frame ' play [0-9]' 3000 "a game started from the stone screen"
hold z
snap_when e2e-stone-enemy.png ' stoneEnemy 1 ' 1800
snap_when e2e-stone-attack.png ' attack 1 ' 3600
release z
echo "stones: $(latest_trace | sed 's/.*\(charge.*\)/\1/')"
close
clean_log
echo "stones ok"

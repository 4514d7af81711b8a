#!/usr/bin/env bash
# The stones, with side 0's charge and stone-enemy counter preset, in a game
# started through the menus: a stone enemy comes out at once with its
# notice, and the default main stone's attack runs once the shots' items top
# the charge up.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

stage="settings"
prepare_config 3
stage="stones"
export QELO_STONE_PRESET=99999,99999
start_game
hold z
snap_when e2e-stone-enemy.png ' stoneEnemy 1 ' 1800
snap_when e2e-stone-attack.png ' attack 1 ' 3600
release z
echo "stones: $(latest_trace | sed 's/.*\(charge.*\)/\1/')"
close
clean_log
echo "stones ok"

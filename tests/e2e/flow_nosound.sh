#!/usr/bin/env bash
# Without a sound device (SDL's audio driver named one that does not exist)
# the run log says the game runs silent, a game started through the title's
# menus plays on, and SIGTERM in play ends the program at once.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

stage="settings"
prepare_config 3
stage="to the game"
export SDL_AUDIODRIVER=qelo-no-such-driver
# Nothing here needs a game that outlives its lives.
unset QELO_PLAY_ON
start_game
grep -aq 'sound : no device, running without sound' "$work/err" ||
    fail "the run log does not say that the game runs silent"
stage="play"
hold z
wait_trace '^play \([5-9]\|[1-9][0-9]\+\)s:' 120
snapshot "$id" e2e-nosound-play.png
release z
echo "silent play: $(latest_trace | tr -d '\r')"
stage="close"
close
clean_log
echo "nosound ok"

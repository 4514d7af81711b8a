#!/usr/bin/env bash
# The frame-rate meter through stage 1 on Lunatic, in the default screen mode
# (8, borderless over the desktop: render scale 2 and a 1920 x 1080 back
# buffer on Xvfb's 1920 x 1080 screen) with Mesa's software renderer: a game
# entered through the menus with the shot key held, its play trace (one line
# per second of play, with the meter's value) written to the run log, until
# the stage is cleared, on the end-to-end flows' helpers (tests/e2e/lib.sh)
# and an X server of its own. Prints the five seconds with the most bullets
# and lasers, each with the meter.
#   scripts/fps_run.sh [program] [folder for the trace]
# The program is a release build (`./run.sh` makes build/release/qelo);
# LP_NUM_THREADS=1 holds the renderer to one thread, FPS_SCREEN=WxH sets
# another screen.
export E2E_SCREEN="${FPS_SCREEN:-1920x1080}x24"
source "$(dirname "$0")/../tests/e2e/lib.sh"
e2e_init "${1:-build/release/qelo}" "${2:-fps-run}"

stage="settings"
prepare_config 8
stage="title"
export QELO_TRACE_PLAY=1
start_loaded
# Game Start once the title takes keys, then Lunatic (two below Normal),
# the first character and the stone screen's centre, each once its screen
# takes keys.
wait_menu
press z
title_state 5
press Down Down z
title_state 6
press z
title_state 7
press z
wait_trace 'lives' 120
stage="play"
hold z
wait_trace 'clear [0-9]' 900
release z
mkdir -p "$shots"
grep -a '^play [0-9]*s:' "$work/err" | tr -d '\r' > "$shots/trace.txt"
echo "play trace: $shots/trace.txt ($(wc -l < "$shots/trace.txt") seconds of play)"
echo "the busiest seconds (bullets + lasers), with the frame-rate meter:"
awk '{ for (i = 1; i < NF; i++) v[$i] = $(i + 1); print v["bullets"] + v["lasers"], $2,
       "bullets", v["bullets"], "lasers", v["lasers"], "fps", v["fps"] }' "$shots/trace.txt" |
    sort -rn | head -n 5 | cut -d' ' -f2-
kill -TERM "$pid"
wait "$pid"
pid=0

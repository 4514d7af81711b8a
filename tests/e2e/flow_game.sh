#!/usr/bin/env bash
# A game started through the title's menus on the demo data, in mode 3
# (render scale 1) and in the default mode 8 (a 1280 x 960 back buffer here,
# render scale 2): after a while of play, holding left, the slow-move key
# and the shot key, the stage script's enemies, their bullets, the player
# (moved left from the middle) and its shots are on the playfield at the
# render scale; the laser kinds and the ring spark show in one of the
# screenshots of either mode; the ground moves on and the panel's score
# changes.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

stage="settings"
prepare_config 3
: > "$work/lasers"
for mode in 3 8; do
    stage="game in mode $mode"
    poke 120 "$mode"
    start_game
    hold Shift_L Left z
    wait_frames 240
    # The logo goes 180 frames after it came, which the software renderer
    # may take a while to draw in the larger mode, and the enemies come in
    # waves: screenshots are taken until one shows it all.
    checked=0
    for _ in $(seq 15); do
        snapshot "$id" "e2e-game-mode$mode.png"
        if python3 "$pngcheck" "$shot" game > "$work/check" 2>&1; then
            checked=1
            cp "$work/check" "$work/good"
        fi
        grep '^lasers seen:\|^ring spark seen' "$work/check" >> "$work/lasers"
        missing=""
        # The laser enemy's ring spark counts with the lasers.
        for kind in line infinite curve ring; do
            grep -qw "$kind" "$work/lasers" || missing="$missing $kind"
        done
        [ "$checked" -eq 1 ] && [ -z "$missing" ] && break
        wait_frames 120
    done
    # A curve laser lives 40 frames in 210, less than the spacing of the
    # screenshots above: while a laser kind is still missing, screenshots
    # follow each other as fast as they come for 1200 frames (some cycles of
    # the laser enemy), and are looked at afterwards.
    if [ "$checked" -eq 1 ] && [ -n "$(missing_lasers)" ]; then
        burst=0
        trace_now
        stop=$(($(frame_now) + 1200))
        while trace_now; [ "$(frame_now)" -lt "$stop" ]; do
            burst=$((burst + 1))
            snapshot "$id" "e2e-game-mode$mode-lasers.png"
            cp "$shot" "$work/burst$burst.png"
        done
        for n in $(seq "$burst"); do
            python3 "$pngcheck" "$work/burst$n.png" lasers > "$work/check" 2>&1
            grep '^lasers seen:' "$work/check" >> "$work/lasers"
            if [ -z "$(missing_lasers)" ]; then
                cp "$work/burst$n.png" "$shots/e2e-game-mode$mode-lasers.png"
                break
            fi
        done
        missing=""
        for kind in line infinite curve ring; do
            grep -qw "$kind" "$work/lasers" || missing="$missing $kind"
        done
    fi
    release z Left Shift_L
    if [ "$checked" -eq 1 ]; then cat "$work/good"; else cat "$work/check"; fi
    sort -u "$work/lasers"
    [ "$checked" -eq 1 ] || fail "the game screenshot is wrong"
    [ "$mode" -ne 8 ] || [ -z "$missing" ] || fail "no$missing laser or spark in any game screenshot"
    # The camera runs on over the ground: a later screenshot shows it moved.
    cp "$shot" "$work/before.png"
    wait_frames 60
    snapshot "$id" "e2e-game-mode$mode-later.png"
    python3 "$pngcheck" "$shot" moved "$work/before.png" || fail "the ground did not move"
    # The stage's awards and what the player wins change the panel's score.
    scored=0
    for n in 1 2 3 4 5 6; do
        if python3 "$pngcheck" "$shot" scored "$work/before.png"; then scored=1; break; fi
        wait_frames 60
        snapshot "$id" "e2e-game-mode$mode-scored.png"
    done
    [ "$scored" -eq 1 ] || fail "the panel's score did not change"
    close
    clean_log
done
echo "game ok"

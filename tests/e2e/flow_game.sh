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
    # screenshots above: for each kind still missing, the trace reader takes
    # a picture 10 frames after the frame trace shows one out (laserKinds,
    # a bit a kind). A picture that shows none, or was taken once it had
    # gone, is taken again at the next one.
    if [ "$checked" -eq 1 ]; then
        for kind in $(missing_lasers); do
            case $kind in line) bit=1 ;; infinite) bit=2 ;; *) bit=4 ;; esac
            out=""
            for v in $(seq 15); do [ $((v & bit)) -eq 0 ] || out="$out|$v"; done
            out=" laserKinds (${out#|}) "
            for ((k = 0; k < 8; k++)); do
                frame_within "$out" 3000 || { echo "  no $kind laser came out within 3000 frames"; break; }
                snap_when "e2e-game-mode$mode-lasers.png" "$out" 3000 10 '^frame '
                if shows "$out"; then
                    python3 "$pngcheck" "$shot" lasers > "$work/check" 2>&1
                    grep '^lasers seen:' "$work/check" >> "$work/lasers"
                    grep '^lasers seen:' "$work/check" | grep -qw "$kind" && break
                    echo "  a picture with a $kind laser out shows none: $(tail -n 1 "$work/check")"
                else
                    echo "  the $kind laser had gone when its picture was taken, taken at the next: $snapline"
                fi
                frame_within " laserKinds (?!${out# laserKinds })" 600
            done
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

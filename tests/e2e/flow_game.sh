#!/usr/bin/env bash
# A game started through the title's menus on the demo data, in mode 3
# (render scale 1) and in the default mode 8 (a 1280 x 960 back buffer here,
# render scale 2): after a while of stage 1, holding left, the slow-move key
# and the shot key, the stage script's enemies, their bullets, the player
# (moved left from the middle) and its shots are on the playfield at the
# render scale; the ground moves on and the panel's score changes; the laser
# kinds and the ring spark show in one of the screenshots of either mode.
# Every picture whose pixels are checked shows stage 1 in play, as the frame
# trace says it was taken. A game that leaves what the flow looks for
# behind before it has found it all (a slow machine) is followed by
# another, at most three in each mode.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

games=3
# What a checked picture shows: stage 1 in play, no dialogue, spell card
# (its bullets cover the ground) or clear screen over it.
in_play=' play [0-9]+ stage 1 .* dialogue 0 .* card -1 .* clear -1 '
# The frames past stage 1: another stage, or out of the game.
past_stage=' stage (?!1 )[0-9]+ | play -1 '
# The laser enemy, which carries the ring spark, fires from the stage's first
# frame through eleven cycles of 210 frames; the lasers of the first 2200
# frames of play are all its own. A section for each kind follows, until
# the items come at 3300 frames; after that only a line laser or two.
with_ring=' play ([0-9]{1,3}|1[0-9]{3}|2[01][0-9]{2}) stage 1 laserKinds [1-9][0-9]? '
past_ring=' play (2[2-9][0-9]{2}|[3-9][0-9]{3}|[0-9]{5,}) '
past_lasers=' play (3[3-9][0-9]{2}|[4-9][0-9]{3}|[0-9]{5,}) '

# The laser kinds and the ring spark no picture has shown yet: $work/lasers
# gathers the "lasers seen:" and "ring spark seen" lines of pngcheck's
# reports. The ring spark first: it comes only early in the stage.
missing_kinds() {
    local kind
    for kind in ring line infinite curve; do grep -qw "$kind" "$work/lasers" || echo "$kind"; done
}
# Whether the latest picture shows stage 1 in play.
in_stage1() { shows ' play [0-9]+ stage 1 '; }

# The stage's awards and what the player wins change the panel's score: the
# picture 60 frames after the good one ($work/good.png), and more 60 frames
# apart until one shows it changed. Sets paired; answers 1 when a picture
# shows the game past stage 1's play first.
scored() {
    local n
    for n in 1 2 3 4 5 6; do
        if python3 "$pngcheck" "$work/later.png" scored "$work/good.png"; then
            paired=1
            return 0
        fi
        [ "$n" -lt 6 ] || break
        wait_frames 60
        snapshot "$id" "e2e-game-mode$mode-scored.png" "$in_play" || return 1
        cp "$shot" "$work/later.png"
    done
    fail "the panel's score did not change"
}

# What a picture of kind $1 must show ($out: its frames, laserKinds a bit a
# kind; for the ring spark, any of the laser enemy's) and the frames past
# where it comes in stage 1 ($past).
kind_patterns() {
    local v bit
    if [ "$1" = ring ]; then
        out=$with_ring
        past=$past_ring
    else
        case $1 in line) bit=1 ;; infinite) bit=2 ;; *) bit=4 ;; esac
        out=""
        for v in $(seq 15); do [ $((v & bit)) -eq 0 ] || out="$out|$v"; done
        out=" stage 1 laserKinds (${out#|}) "
        past=$past_lasers
    fi
}
# Until kind $1 is out anew (for the ring spark: 60 frames on, the laser
# enemy keeps some laser out), or the game is past where it comes.
kind_anew() {
    if [ "$1" = ring ]; then
        wait_frames 60
    else
        frame_within " laserKinds (?!${out##* laserKinds })|$past|$past_stage" 600
    fi
}
# A picture of kind $1 as $work/$1.png (the state it shows in $snapline),
# taken by the trace reader as soon as the frame trace shows one out and a
# few frames more: a curve laser is out some 115 frames in 210, its nodes
# bunched at its enemy (among the bullets fired with it) at first, so its
# picture waits for a new one and 40 frames, the others' 10. One taken once
# it had gone (a death clears the lasers) is taken again at the next one.
# Answers 1 when none came within 3000 frames.
kind_picture() {
    local delay=10 k
    kind_patterns "$1"
    [ "$1" != curve ] || delay=40
    for ((k = 0; k < 8; k++)); do
        [ "$k" -eq 0 ] && [ "$1" != curve ] || kind_anew "$1"
        snap_within "e2e-game-mode$mode-$1.png" "$out|$past|$past_stage" 3000 "$delay" || return 1
        cp "$shot" "$work/$1.png"
        if shows "$out" || ! in_stage1 || shows "$past"; then return 0; fi
        echo "  the $1 had gone when its picture was taken, taken at the next: $snapline"
    done
}
# One picture of each kind still missing, one after another before any
# check takes its while, for the hunt to look at first ($work/first-KIND,
# the state it shows).
first_pictures() {
    local kind
    for kind in $(missing_kinds); do
        kind_picture "$kind" && printf '%s\n' "$snapline" > "$work/first-$kind"
    done
}
# For each kind still missing, its pictures until one shows it. Answers 1
# when the game left stage 1 first.
hunt() {
    local kind k
    for kind in $(missing_kinds); do
        for ((k = 0; k < 8; k++)); do
            if [ "$k" -eq 0 ] && [ -e "$work/first-$kind" ]; then
                snapline=$(cat "$work/first-$kind")
                kind_patterns "$kind"
            else
                kind_picture "$kind" || { echo "  no $kind came out within 3000 frames"; break; }
            fi
            if shows "$out"; then
                python3 "$pngcheck" "$work/$kind.png" lasers > "$work/check" 2>&1
                grep '^lasers seen:\|^ring spark seen' "$work/check" >> "$work/lasers"
                grep '^lasers seen:\|^ring spark seen' "$work/check" | grep -qw "$kind" && break
                echo "  a picture with the $kind out shows none: $(grep "^lasers seen\|^ring spark:" "$work/check" | tr '\n' ' ')"
                kind_anew "$kind"
            elif ! in_stage1; then
                echo "  the game left stage 1 before a picture of the $kind: $snapline"
                return 1
            elif shows "$past"; then
                echo "  the game went past where a $kind comes before a picture of one: $snapline"
                continue 2
            fi
        done
    done
}

# One game's pictures: game screenshots until one passes, and with each the
# one 60 frames later the comparisons need; then the hunt for what is
# missing. Answers 1 when the game went past what it needs first.
play_game() {
    local n good later later_line firsts=0
    rm -f "$work"/first-*
    # The logo goes 180 frames after it came, which the software renderer
    # may take a while to draw in the larger mode, and the enemies come in
    # waves: screenshots are taken until one shows it all.
    for ((n = 1; n <= 15 && (checked == 0 || paired == 0); n++)); do
        if ! snapshot "$id" "e2e-game-mode$mode.png" "$in_play"; then
            in_stage1 || { echo "  the game left stage 1 before a good picture: $snapline"; return 1; }
            echo "  a picture over a dialogue, a card or the clear screen, taken again: $snapline"
            wait_frames 120
            continue
        fi
        in_state=$((in_state + 1))
        cp "$shot" "$work/picture.png"
        # The camera runs on over the ground (in a loop: the later picture
        # is taken a set number of frames on, before the checks take their
        # while).
        wait_frames 60
        snapshot "$id" "e2e-game-mode$mode-later.png" "$in_play"
        later=$?
        cp "$shot" "$work/later.png"
        later_line=$snapline
        [ "$firsts" -eq 1 ] || first_pictures
        firsts=1
        snapline=$later_line
        good=0
        if python3 "$pngcheck" "$work/picture.png" game > "$work/check" 2>&1; then
            good=1
            checked=1
            cp "$work/check" "$work/good"
            cp "$work/picture.png" "$work/good.png"
        fi
        grep '^lasers seen:\|^ring spark seen' "$work/check" >> "$work/lasers"
        if [ "$good" -eq 1 ] && [ "$later" -eq 0 ]; then
            python3 "$pngcheck" "$work/later.png" moved "$work/good.png" || fail "the ground did not move"
            scored || { echo "  a picture for the score shows the game past stage 1's play: $snapline"; return 1; }
            break
        fi
        if [ "$later" -ne 0 ]; then
            in_stage1 || { echo "  the game left stage 1 before a later picture: $snapline"; return 1; }
            echo "  a later picture over a dialogue, a card or the clear screen: $snapline"
        fi
        wait_frames 60
    done
    [ "$checked" -eq 1 ] && [ "$paired" -eq 1 ] || return 1
    hunt
}

stage="settings"
prepare_config 3
: > "$work/lasers"
for mode in 3 8; do
    poke 120 "$mode"
    checked=0
    paired=0
    in_state=0
    for ((game = 1; game <= games; game++)); do
        stage="game $game in mode $mode"
        start_game
        hold Shift_L Left z
        wait_frames 240
        play_game
        release z Left Shift_L
        close
        clean_log
        [ "$checked" -eq 1 ] && [ "$paired" -eq 1 ] &&
            { [ "$mode" -ne 8 ] || [ -z "$(missing_kinds)" ]; } && break
        [ "$game" -lt "$games" ] && echo "  game $game in mode $mode went past stage 1's play first: another game"
    done
    if [ "$checked" -eq 1 ]; then
        cat "$work/good"
        cp "$work/good.png" "$shots/e2e-game-mode$mode.png"
    else
        cat "$work/check" 2>/dev/null
    fi
    sort -u "$work/lasers"
    if [ "$checked" -ne 1 ]; then
        [ "$in_state" -gt 0 ] || wrong_state "e2e-game-mode$mode.png" "$in_play"
        fail "the game screenshot is wrong"
    fi
    [ "$paired" -eq 1 ] || fail "no later pictures of stage 1's play to compare in $games games"
    missing=$(missing_kinds | tr '\n' ' ')
    [ "$mode" -ne 8 ] || [ -z "$missing" ] || fail "no ${missing% } laser or spark in any game screenshot"
done
echo "game ok"

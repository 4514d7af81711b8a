#!/usr/bin/env bash
# A whole game from the title, on Easy in mode 3, as a player would play it:
# the start screens; stage 1 with its background and enemies, its three laser
# kinds, its mid-boss when the stage has one, the boss's dialogue, card and
# time, the clear screen; stages 2 and 3 to their clear screens; the ending
# with its achievement banner; the ranking entry with a typed name, every
# entry of its name grid in sight while the banners left from the ending
# wait, and the replay saved into slot 1 under it; those banners on the
# title; the notice of the first clear; the replay list showing slot 1 and
# its playback reaching the boss in step with the run (the hash traces agree
# frame for frame). Then a short game with the second character shows its
# shots and its bomb. The player holds the shot and sweeps left and right;
# each milestone has a deadline from its stage's bound in seconds of play
# (the play trace's clock, which a busy machine does not stretch), and a
# wall-clock one against a stalled game.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

checks="$(dirname "$0")/playthrough.py"
run_trace="$work/run.trace"
export QELO_TRACE_PLAY=1 QELO_HASH_TRACE="$run_trace"

# The longest each stage may take, in seconds of play, and the margin given
# to each milestone over it.
declare -A bound=([1]=150 [2]=40 [3]=40)
margin=15

# The stage in play as the latest frame line shows it (the last one seen
# once play has ended; 0 before any): sets $stage_now.
stage_now=0
current_stage() {
    trace_now
    field stage
    [ -n "$value" ] && stage_now=$value
    return 0
}
# Waits until stage $1 runs.
wait_stage() {
    local before=$(($1 - 1))
    wait_frame " stage $1 " $(((${bound[$before]:-0} + 2 * margin) * 60)) "stage $1"
    stage_now=$1
}
# Waits until a frame of stage $2 matches $1, within the stage's bound in
# seconds of play.
wait_play() {
    wait_frame " stage $2 .*$1| stage (?!$2 )[0-9]+ " $(((bound[$2] + margin) * 60)) "'$1' in stage $2"
    [[ $tline == *" stage $2 "* ]] || fail "stage $2 ended without '$1'"
}
# The player's keys: the trace reader's weaver (see tracer.py) holds the
# shot (let go while fire is off, and through a dialogue) and sweeps from
# wall to wall; with talk on it presses the shot anew through a dialogue,
# moving its lines on.
weave_start() { key_window; tq weave on; }
weave_stop() { tq weave off; release z Left Right; }
# Screenshots as $1 of stage $2 while its frames match $3, taken $4 frames
# after such a frame by the trace reader, until the check ($5: pngcheck.py
# or playthrough.py; $6 and on) passes for one that shows that state. A
# picture of another state is taken again at the next such frame; the
# stage ending first is a fault, named as a picture of the wrong state when
# that is what the last one was.
# With defer=1 the check runs beside the game and the flow goes on at once
# (settle_checks collects it): a check that takes long on a busy machine
# cannot let the next state that ends by itself pass unseen. A deferred
# picture is not retaken: the trace showed its state as it was taken.
deferred=()
stage_shot() {
    local name=$1 n=$2 pattern=" stage $2 .*$3" delay=$4 script=$5 k
    shift 5
    rm -f "$work/check"
    for ((k = 0; k < 30; k++)); do
        snap_when "$name" "$pattern| stage (?!$n )[0-9]+ | play -1 " 5400 "$delay" '^frame '
        if shows "$pattern" && [ "${defer:-0}" = 1 ]; then
            python3 "$script" "$shots/$name" "$@" > "$work/check-$name" 2>&1 &
            deferred+=("$!:$name")
            echo "$snapline" > "$work/line-$name"
            note "$name"
            return 0
        elif shows "$pattern"; then
            if python3 "$script" "$shot" "$@" > "$work/check" 2>&1; then
                cat "$work/check"
                note "$name"
                return 0
            fi
            cp "$shot" "$work/rejected-$k.png"
            echo "  $name: picture $k rejected ($(tail -n 1 "$work/check")): $snapline"
        elif [[ $snapline == *" stage $n "* ]]; then
            echo "  $name: a picture after the state, taken again: $snapline"
            continue
        else
            [ -s "$work/check" ] || wrong_state "$name" "$pattern"
            cat "$work/check"
            for ((k = k - 1; k >= 0; k--)); do
                [ -e "$work/rejected-$k.png" ] && cp "$work/rejected-$k.png" "$shots/${name%.png}-rejected-$k.png"
            done
            fail "stage $n ended before $name passed (the rejected pictures kept as ${name%.png}-rejected-*.png)"
        fi
        wait_frames 20
    done
    cat "$work/check"
    fail "$name is wrong"
}
# Waits for the deferred checks; a picture one turns down is a fault.
settle_checks() {
    local entry name
    for entry in "${deferred[@]}"; do
        name=${entry#*:}
        if wait "${entry%%:*}"; then
            cat "$work/check-$name"
        else
            cat "$work/check-$name"
            fail "$name is wrong (taken as the trace showed: $(cat "$work/line-$name"))"
        fi
    done
    deferred=()
}
# The frame trace's laserKinds values (a bit a kind) with any of the kinds
# given out, as a pattern.
kinds_out() {
    local kind bits=0 v out=""
    for kind in "$@"; do
        case $kind in line) bits=$((bits | 1)) ;; infinite) bits=$((bits | 2)) ;; curve) bits=$((bits | 4)) ;; esac
    done
    for v in $(seq 15); do [ $((v & bits)) -eq 0 ] || out="$out|$v"; done
    echo " laserKinds (${out#|}) "
}
# A milestone passed, with the time and the trace's line.
note() { current_stage; echo "  $(date +%T) $1: stage $stage_now, $(latest_trace | sed 's/ lives.*bullets/: bullets/; s/\r$//')"; }
# Screenshots as $1 until the playthrough check ($2 and on) passes, at most
# $tries times; a fault when none does.
page() { checker="$checks" screen "$@"; }

stage="settings"
prepare_config 3

# ---------------------------------------------------------------------------
stage="start screens"
start_loaded
wait_menu
tries=5 want=' title 1 ' screen e2e-pt-title.png
title_to 5
move_to titleCursor 0
want=' title 5 .* titleCursor 0 ' screen e2e-pt-difficulty.png difficulty easy
title_to 6
want=' title 6 .* titleCursor 0 ' screen e2e-pt-character.png character first
title_to 7
wait_frame ' stones 3 ' 600 "the stone screen's positions"
want=' stones 3 stonePos 0 ' screen e2e-pt-stones.png stones
press_until z ' stones 5 | play [0-9]'
wait_trace 'lives' 60
note "game started"
weave_start

# ---------------------------------------------------------------------------
stage="stage 1"
wait_stage 1
: > "$work/lasers"
tries=15 want=' stage 1 ' screen e2e-pt-stage1.png game anywhere
grep '^lasers seen:' "$work/check" >> "$work/lasers"
# Until the boss's dialogue: screenshots while a laser kind is missing, and
# of the mid-boss (a boss that comes and goes before it), until one shows
# its time at the playfield's top. The mid-boss comes at 60 seconds of play
# and a player at full power shoots it down within a second or two: the
# shot is let go from a little before until that screenshot passes (it
# leaves at its time limit otherwise).
midboss_at=60
n=0
boss_seen=0
midboss=""
while trace_now; [[ $tline != *" dialogue 1 "* ]]; do
    field stage
    [ "${value:-1}" -le 1 ] || fail "stage 1 ended without its dialogue"
    field play
    seconds=$((${value:-0} / 60))
    [ "$seconds" -le $((bound[1] + margin)) ] || fail "no dialogue within stage 1's bound: $tline"
    [ -z "$midboss" ] && [ "$seconds" -ge $((midboss_at - 2)) ] && tq fire off
    field boss
    if [ "$value" = 1 ]; then
        boss_seen=1
        if [ -z "$midboss" ]; then
            snapshot "$id" e2e-pt-midboss.png
            if shows ' boss 1 ' && python3 "$pngcheck" "$shot" clock > "$work/midboss" 2>&1; then
                midboss=shown
                tq fire on
            fi
        fi
    elif [ "$boss_seen" = 1 ]; then
        # The boss left before any dialogue: a mid-boss.
        [ "$midboss" = shown ] || { cat "$work/midboss"; fail "the mid-boss showed no time"; }
        midboss=done
        boss_seen=0
        cat "$work/midboss"
    fi
    if [ -n "$(missing_lasers)" ]; then
        # The trace reader pictures a missing kind 10 frames after the trace
        # shows it out (a curve laser lives 40 frames), however late the
        # flow is; a second without one, the loop looks at the boss again.
        rm -f "$shot"
        key_window
        tq snap_when 60 10 "$(kinds_out $(missing_lasers))" || continue
        snapline=$tline
        keep_shot e2e-pt-lasers.png
        n=$((n + 1))
        python3 "$pngcheck" "$shot" lasers > "$work/check" 2>&1
        # A copy of the screenshot that first shows each kind.
        for kind in $(missing_lasers); do
            grep '^lasers seen:' "$work/check" | grep -qw "$kind" && cp "$shot" "$shots/e2e-pt-lasers-$kind.png"
        done
        grep '^lasers seen:' "$work/check" >> "$work/lasers"
    else
        tq frames 20
    fi
done
note "boss dialogue"
echo "  lasers: $(sort -u "$work/lasers" | tr '\n' ' ') in $n screenshots; mid-boss: ${midboss:-none}"
[ "$midboss" = done ] || fail "no mid-boss came and went before the dialogue"
[ -z "$(missing_lasers)" ] || fail "no $(missing_lasers | tr '\n' ' ')laser before the boss"

stage="stage 1 dialogue"
# The shots' dark rims would read as ink beside the balloon: the player
# stops (letting the shot go moves no line on) until they have flown off.
# The line reaches its balloon a few frames after the balloon: pictures of
# the dialogue until one shows a line inside it; then the dialogues may be
# moved on.
tq fire off
wait_frames 150
tries=6 want=' dialogue 1 ' screen e2e-pt-dialogue.png balloon
tq talk on
tq fire on

stage="stage 1 boss"
wait_play 'dialogue 0 .*card [0-9]' 1
# The card's name slides in as it opens, and a card shot down ends: the
# player holds its fire until a picture of the card shows the name.
tq fire off
tries=6 want=' card [0-9]' screen e2e-pt-card.png card
tq fire on
note "boss card"
python3 "$pngcheck" "$shot" clock || fail "no boss time at the playfield's top"
stage="stage 1 clear"
# The clear screen closes by itself: the trace reader takes its picture 30
# frames after it opens (its text fades in).
# From here to the ending every state ends by itself: their pictures are
# checked beside the game and settled once the ending's banner is pictured.
defer=1 stage_shot e2e-pt-clear1.png 1 'clear [0-9]' 30 "$pngcheck" clear

# Stages 2 and 3 are short: a screenshot of play and one of the clear
# screen in each, taken as the trace shows them.
for n in 2 3; do
    stage="stage $n"
    wait_stage "$n"
    # Its background fades in as it starts: the picture is taken two
    # seconds of frames in.
    defer=1 stage_shot "e2e-pt-stage$n.png" "$n" 'dialogue 0 .*clear -1' 120 "$checks" field "$n"
    stage="stage $n clear"
    defer=1 stage_shot "e2e-pt-clear$n.png" "$n" 'clear [0-9]' 30 "$pngcheck" clear
done
weave_stop

# ---------------------------------------------------------------------------
# The last clear screen closes by itself; the game ends, each first clear's
# achievement slides in during the ending, and the title asks for a name.
stage="ending"
# Each banner shows 240 frames and goes by itself (the ending's fade may
# cut it short): the trace reader takes its picture once one has slid in
# for 40 frames. A picture the check turns down is taken again while the
# banner shows, one of another state at the next banner; the ranking
# coming first is a fault.
banner=0
for ((k = 0; k < 20; k++)); do
    snap_when e2e-pt-ending.png ' trophy 1 trophyAge ([4-9][0-9]|[1-9][0-9]{2}) | title 15 ' 3600 0 '^frame '
    if shows ' trophy 1 '; then
        if python3 "$checks" "$shot" banner > "$work/check" 2>&1; then
            banner=1
            break
        fi
        cp "$shot" "$work/ending-rejected-$k.png"
        echo "  banner picture $k rejected ($(tail -n 1 "$work/check")): $snapline"
        wait_frames 10
    elif shows ' title 15 '; then
        break
    else
        echo "  a picture after the banner, taken again at the next: $snapline"
    fi
done
cat "$work/check" 2>/dev/null
if [ "$banner" -ne 1 ]; then
    for f in "$work"/ending-rejected-*.png; do [ -e "$f" ] && cp "$f" "$shots/e2e-pt-${f##*/}"; done
    fail "no picture of the achievement banner before the ranking (the last as it was taken: $snapline)"
fi
note "ending"
stage="stages 1 to 3 clear"
settle_checks
stage="ranking"
wait_frame ' title 15 titleSub 2 ' 3600 "the ranking entry"
wait_frames 30
# The ending is shorter than its banners: the one it cut short and those
# after it wait while the name is typed (trophy 0), none over the grid.
tries=30 want=' title 15 titleSub 2 .* trophy 0 ' page e2e-pt-ranking.png ranking
# Eight letters take the cursor to the end mark: A to H.
type_name 0 1 2 3 4 5 6 7
snapshot "$id" e2e-pt-ranking-name.png ' title 15 titleSub 2 .* nameLength 8 ' ||
    wrong_state e2e-pt-ranking-name.png ' title 15 titleSub 2 .* nameLength 8 '
press_until z ' title 15 titleSub (?!2 )| title 16 '
stage="replay saving"
wait_frame ' title 16 titleSub 2 ' 3600 "the replay saving's slots"
wait_frames 30
want=' title 16 titleSub 2 ' page e2e-pt-save-slots.png slots
# Slot 1, then the name as the ranking entry left it (the cursor on the end
# mark), confirmed.
move_to titleCursor 0
press_until z ' title 16 titleSub 3 '
wait_frames 30
snapshot "$id" e2e-pt-save-name.png ' title 16 titleSub 3 ' ||
    wrong_state e2e-pt-save-name.png ' title 16 titleSub 3 '
press_until z ' title 16 titleSub 2 '
wait_until '[ -s "$replays/qelo_01.rpy" ]' 600 "a replay saved into slot 1"
grep -aq 'Name ABCDEFGH' "$replays/qelo_01.rpy" || fail "the replay does not carry the typed name"
recorded=$(wc -l < "$run_trace")
wait_frames 30
title_to 1 x
stage="banners on the title"
# Once the name and the replay are taken, the banners that waited show.
snap_when e2e-pt-title-banner.png ' title 1 .* trophy 1 trophyAge ([4-9][0-9]|[1-9][0-9]{2}) ' 600
python3 "$checks" "$shot" banner || fail "no achievement banner after the ranking and the saving"
stage="first clear notice"
wait_frame ' notice 1 ' 3600 "the first clear's notice"
wait_frames 30
tries=20 want=' notice 1 ' page e2e-pt-notice.png notice
press_until z ' notice (2|-1) '
stage="title"
wait_menu
wait_frame ' trophy -1 ' 1800 "the banners' end"
tries=20 want=' title 1 .* notice -1 ' screen e2e-pt-title2.png

# ---------------------------------------------------------------------------
stage="replay list"
move_to titleCursor 4
title_to 12
want=' title 12 ' page e2e-pt-replays.png replays
stage="playback"
move_to titleCursor 0
confirm_to_playback
# The shot key held runs the playback fast (the game draws one frame of
# eight); let go for the card's picture.
wait_until '[ "$(wc -l < "$run_trace")" -gt "$recorded" ]' 600 "the playback's first frame"
hold z
wait_frame ' card [0-9]' $((3 * bound[1] * 60)) "the boss's card in the playback"
release z
tries=6 want=' card [0-9]' screen e2e-pt-playback-card.png card
played=$(( $(wc -l < "$run_trace") - recorded ))
close
clean_log
tail -n "+$((recorded + 1))" "$run_trace" | head -n "$played" > "$work/played.trace"
head -n "$played" "$run_trace" > "$work/recorded.trace"
if ! cmp -s "$work/recorded.trace" "$work/played.trace"; then
    diff "$work/recorded.trace" "$work/played.trace" | head -n 4 >&2
    fail "the playback went out of step with the run"
fi
echo "  playback: $played frames to the boss's card in step with the run"

# ---------------------------------------------------------------------------
stage="second character"
unset QELO_HASH_TRACE
start_loaded
wait_menu
tries=5 want=' title 1 ' screen e2e-pt-title3.png
title_to 5
title_to 6
move_to titleCursor 1 Left Right
title_to 7
wait_frame ' stones 3 ' 600 "the stone screen's positions"
press_until z ' stones 5 | play [0-9]'
wait_trace 'lives' 60
note "second character's game started"
hold z
want=' play [0-9]' page e2e-pt-second-shots.png shots2
stage="second character's bomb"
# A bomb goes only while enemies are out and the player flies: pressed
# again until the trace counts one used.
bombs=""
for attempt in 1 2 3 4 5; do
    wait_trace 'bullets [1-9]' 30
    [ -n "$bombs" ] || bombs=$(trace_value "$(latest_trace)" bombs)
    press x
    wait_frames 90
    [ "$(trace_value "$(latest_trace)" bombs)" -lt "$bombs" ] && break
    echo "  bomb press $attempt started no bomb: $(latest_trace)"
done
[ "$(trace_value "$(latest_trace)" bombs)" -lt "$bombs" ] || fail "no bomb was used"
want=' play [0-9]' page e2e-pt-second-bomb.png beam
release z
close
clean_log
echo "playthrough ok"

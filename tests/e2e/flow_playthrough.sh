#!/usr/bin/env bash
# A whole game from the title, on Easy in mode 3, as a player would play it:
# the start screens; stage 1 with its background and enemies, its three laser
# kinds, its mid-boss when the stage has one, the boss's dialogue, card and
# time, the clear screen; stages 2 and 3 to their clear screens; the ending
# with its achievement banner; the ranking entry with a typed name and the
# replay saved into slot 1 under it; the notice of the first clear; the
# replay list showing slot 1 and its playback reaching the boss in step with
# the run (the hash traces agree frame for frame). Then a short game with the
# second character shows its shots and its bomb. The player holds the shot
# and sweeps left and right; each milestone has a deadline from its stage's
# bound in seconds of play (the play trace's clock, which a busy machine
# does not stretch), and a wall-clock one against a stalled game.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

checks="$(dirname "$0")/playthrough.py"
run_trace="$work/run.trace"
export QELO_TRACE_PLAY=1 QELO_HASH_TRACE="$run_trace"

# The longest each stage may take, in seconds of play, and the margin given
# to each milestone over it.
declare -A bound=([1]=150 [2]=40 [3]=40)
margin=15

# The stage of the last hashed frame (0 before any); a line being written
# does not count.
current_stage() {
    local last
    last=$(tail -n 3 "$run_trace" 2>/dev/null | grep -E '^[0-9]+ [0-9]+ [0-9a-f]{16}$' | tail -n 1)
    echo "${last:-0}" | cut -d ' ' -f 1
}
# Seconds of play of the latest trace line (the clock restarts each stage).
trace_seconds() { latest_trace | sed -n 's/^play \([0-9]*\)s:.*/\1/p'; }
# Waits until stage $1 runs.
wait_stage() {
    local before=$(($1 - 1))
    wait_until "[ \"\$(current_stage)\" -ge $1 ]" $(((${bound[$before]:-0} + 2 * margin) * 60)) \
        "stage $1 (stage $(current_stage))"
}
# Waits until the latest trace line of stage $2 matches $1, within the
# stage's bound in seconds of play.
wait_play() {
    local deadline limit=$((bound[$2] + margin))
    deadline=$(wall_cap $((limit * 60)))
    until latest_trace | grep -q -- "$1"; do
        [ "$(current_stage)" -le "$2" ] || fail "stage $2 ended without '$1'"
        [ "$(trace_seconds)" -le "$limit" ] || fail "no '$1' within $limit seconds of stage $2: $(latest_trace)"
        [ "$SECONDS" -lt "$deadline" ] || fail "the trace never showed '$1', the program stalled: $(latest_trace)"
        alive "during play"
        sleep 0.5
    done
}
# The player's keys, run beside the flow while $work/weave exists: the shot
# held (let go while $work/holdfire exists) and sweeps from wall to wall, 66
# frames each way. A press of the shot during a dialogue and a hold skip the
# rest of it: the shot is let go until a frame reads it up once a sweep while
# the trace shows a dialogue and $work/talk exists, but not over a clear
# screen (it would close at once). It runs as a job of its own: it reads the
# frame trace itself and stops, rather than fails, once the program is gone.
weave() {
    local firing=0 key until_frame
    # Until a frame reads key $1 down (down) or up, while the program runs.
    read_key() {
        local n=0 now
        while :; do
            trace_read
            now=up
            grep -aqE -- "$(key_down_pattern "$(vk "$1")")" <<< "$tline" && now=down
            [ "$now" = "$2" ] && return 0
            [ -d "$work" ] && kill -0 "$pid" 2>/dev/null && [ "$n" -lt 6000 ] || return 1
            n=$((n + 1))
            sleep 0.05
        done
    }
    while [ -e "$work/weave" ] && kill -0 "$pid" 2>/dev/null; do
        for key in Left Right; do
            if [ -e "$work/holdfire" ]; then
                [ "$firing" -eq 0 ] || xdotool keyup z 2>/dev/null
                firing=0
            elif [ "$firing" -eq 0 ]; then
                xdotool windowfocus --sync "$id" keydown z 2>/dev/null
                firing=1
            fi
            xdotool windowfocus --sync "$id" keydown "$key" 2>/dev/null
            trace_read
            until_frame=$(($(frame_now) + 66))
            while trace_read; [ "$(frame_now)" -lt "$until_frame" ]; do
                [ -d "$work" ] && kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
            xdotool keyup "$key" 2>/dev/null
            if [ "$firing" -eq 1 ] && [ -e "$work/talk" ] &&
                latest_trace | grep -q 'dialogue 1 .* clear -1'; then
                xdotool keyup z 2>/dev/null
                read_key z up
                xdotool windowfocus --sync "$id" keydown z 2>/dev/null
                read_key z down
            fi
        done
    done
    xdotool keyup z keyup Left keyup Right 2>/dev/null
}
# Screenshots as $1 while stage $2 runs and the latest trace line matches
# $3, until the check ($4: pngcheck.py or playthrough.py; $5 and on) passes
# for one taken wholly within the stage. Fails when the stage ends first.
stage_shot() {
    local name=$1 n=$2 pattern=$3 script=$4 deadline limit
    shift 4
    deadline=$(wall_cap 5400)
    trace_read
    limit=$(($(frame_now) + 5400))
    while trace_read; [ "$SECONDS" -lt "$deadline" ] && [ "$(frame_now)" -le "$limit" ]; do
        [ "$(current_stage)" -le "$n" ] || { cat "$work/check" 2>/dev/null; fail "stage $n ended before $name passed"; }
        kill -0 "$pid" 2>/dev/null || fail "the program ended during play"
        if [ "$(current_stage)" -eq "$n" ] && latest_trace | grep -q -- "$pattern"; then
            snapshot "$id" "$name"
            if [ "$(current_stage)" -eq "$n" ] && python3 "$script" "$shot" "$@" > "$work/check" 2>&1; then
                cat "$work/check"
                note "$name"
                return 0
            fi
        fi
        sleep 0.3
    done
    cat "$work/check" 2>/dev/null
    fail "$name is wrong"
}
# A milestone passed, with the time and the trace's line.
note() { echo "  $(date +%T) $1: stage $(current_stage), $(latest_trace | sed 's/ lives.*bullets/: bullets/; s/\r$//')"; }
weave_start() { touch "$work/weave"; weave & weaver=$!; }
weave_stop() { rm -f "$work/weave"; wait "$weaver"; release z Left Right; }
# Screenshots as $1 until the playthrough check ($2 and on) passes, at most
# $tries times; a fault when none does.
page() { checker="$checks" screen "$@"; }

stage="settings"
prepare_config 3

# ---------------------------------------------------------------------------
stage="start screens"
start_loaded
wait_menu
tries=5 screen e2e-pt-title.png
# Each screen takes keys some frames after the one before it was confirmed.
press z
title_state 5
press Up
screen e2e-pt-difficulty.png difficulty easy
press z
title_state 6
screen e2e-pt-character.png character first
press z
title_state 7
screen e2e-pt-stones.png stones
press z
wait_trace 'lives' 60
note "game started"
weave_start

# ---------------------------------------------------------------------------
stage="stage 1"
wait_stage 1
: > "$work/lasers"
tries=15 screen e2e-pt-stage1.png game anywhere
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
while ! latest_trace | grep -q 'dialogue 1'; do
    [ "$(current_stage)" -le 1 ] || fail "stage 1 ended without its dialogue"
    [ "$(trace_seconds)" -le $((bound[1] + margin)) ] || fail "no dialogue within stage 1's bound: $(latest_trace)"
    kill -0 "$pid" 2>/dev/null || fail "the program ended during play"
    [ -z "$midboss" ] && [ "$(trace_seconds)" -ge $((midboss_at - 2)) ] && touch "$work/holdfire"
    boss=$(trace_value "$(latest_trace)" boss)
    if [ "$boss" = 1 ]; then
        boss_seen=1
        if [ -z "$midboss" ]; then
            snapshot "$id" e2e-pt-midboss.png
            if python3 "$pngcheck" "$shot" clock > "$work/midboss" 2>&1; then
                midboss=shown
                rm -f "$work/holdfire"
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
        n=$((n + 1))
        snapshot "$id" "e2e-pt-lasers.png"
        python3 "$pngcheck" "$shot" lasers > "$work/check" 2>&1
        # A copy of the screenshot that first shows each kind.
        for kind in $(missing_lasers); do
            grep '^lasers seen:' "$work/check" | grep -qw "$kind" && cp "$shot" "$shots/e2e-pt-lasers-$kind.png"
        done
        grep '^lasers seen:' "$work/check" >> "$work/lasers"
    else
        sleep 0.5
    fi
done
note "boss dialogue"
echo "  lasers: $(sort -u "$work/lasers" | tr '\n' ' ') in $n screenshots; mid-boss: ${midboss:-none}"
[ "$midboss" = done ] || fail "no mid-boss came and went before the dialogue"
[ -z "$(missing_lasers)" ] || fail "no $(missing_lasers | tr '\n' ' ')laser before the boss"

stage="stage 1 dialogue"
# The shots' dark rims would read as ink beside the balloon: the player
# stops (letting the shot go moves no line on) until they have flown off.
# The line reaches its balloon a few frames after the balloon: two
# screenshots, then the dialogues may be skipped.
touch "$work/holdfire"
wait_frames 150
snapshot "$id" e2e-pt-dialogue.png
cp "$shot" "$work/dialogue1.png"
snapshot "$id" e2e-pt-dialogue.png
touch "$work/talk"
rm -f "$work/holdfire"
if ! python3 "$pngcheck" "$work/dialogue1.png" balloon; then
    python3 "$pngcheck" "$shots/e2e-pt-dialogue.png" balloon || fail "no line inside a speech balloon"
fi

stage="stage 1 boss"
wait_play 'dialogue 0 .*card [0-9]' 1
tries=6 screen e2e-pt-card.png card
note "boss card"
python3 "$pngcheck" "$shot" clock || fail "no boss time at the playfield's top"
stage="stage 1 clear"
wait_play 'clear [0-9]' 1
stage_shot e2e-pt-clear1.png 1 'clear [0-9]' "$pngcheck" clear

# Stages 2 and 3 are short: a screenshot of play and one of the clear
# screen in each, taken as the trace shows them.
for n in 2 3; do
    stage="stage $n"
    wait_stage "$n"
    stage_shot "e2e-pt-stage$n.png" "$n" 'dialogue 0 .*clear -1' "$checks" field "$n"
    stage="stage $n clear"
    wait_play 'clear [0-9]' "$n"
    [ "$n" -eq 3 ] && weave_stop
    stage_shot "e2e-pt-clear$n.png" "$n" 'clear [0-9]' "$pngcheck" clear
done

# ---------------------------------------------------------------------------
# The last clear screen closes by itself; the game ends, each first clear's
# achievement slides in during the ending, and the title asks for a name.
stage="ending"
# The banner shows from the stage's end until the ending's fade, some three
# seconds of play: screenshots back to back until the title's ranking
# shows, looked at afterwards.
burst=0
trace_read
limit=$(($(frame_now) + 3600))
deadline=$(wall_cap 3600)
while trace_read; [ "$SECONDS" -lt "$deadline" ] && [ "$(frame_now)" -le "$limit" ]; do
    burst=$((burst + 1))
    snapshot "$id" e2e-pt-ending.png
    cp "$shot" "$work/ending$burst.png"
    python3 "$checks" "$shot" ranking > /dev/null 2>&1 && break
done
banner=0
for n in $(seq "$burst"); do
    if python3 "$checks" "$work/ending$n.png" banner > "$work/check" 2>&1; then
        banner=1
        cp "$work/ending$n.png" "$shots/e2e-pt-ending.png"
        break
    fi
done
cat "$work/check"
[ "$banner" -eq 1 ] || fail "no achievement banner in $burst screenshots of the ending"
note "ending"
stage="ranking"
tries=30 page e2e-pt-ranking.png ranking
# Eight letters take the cursor to the end mark: A, then B to H.
tap z
for _ in $(seq 7); do tap Right z; done
snapshot "$id" e2e-pt-ranking-name.png
tap z
stage="replay saving"
page e2e-pt-save-slots.png slots
# Slot 1, then the name as the ranking entry left it, confirmed. Each step
# takes keys some 30 frames after it shows.
wait_frames 45
press z
wait_frames 45
press z
wait_until '[ -s "$replays/qelo_01.rpy" ]' 600 "a replay saved into slot 1"
grep -aq 'Name ABCDEFGH' "$replays/qelo_01.rpy" || fail "the replay does not carry the typed name"
recorded=$(wc -l < "$run_trace")
wait_frames 60
press x
stage="first clear notice"
tries=20 page e2e-pt-notice.png notice
press z
stage="title"
tries=20 screen e2e-pt-title2.png

# ---------------------------------------------------------------------------
stage="replay list"
# The notice closes over some frames before the menu takes keys again.
wait_menu
wait_frames 45
press Down z
title_state 12
page e2e-pt-replays.png replays
stage="playback"
confirm_to_playback
# The shot key held runs the playback fast (the game draws one frame of
# eight); let go for the card's picture.
wait_until '[ "$(wc -l < "$run_trace")" -gt "$recorded" ]' 600 "the playback's first frame"
hold z
wait_trace 'card [0-9]' $((3 * bound[1]))
release z
tries=6 screen e2e-pt-playback-card.png card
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
tries=5 screen e2e-pt-title3.png
press z
title_state 5
press z
title_state 6
press Right z
title_state 7
press z
wait_trace 'lives' 60
note "second character's game started"
hold z
page e2e-pt-second-shots.png shots2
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
page e2e-pt-second-bomb.png beam
release z
close
clean_log
echo "playthrough ok"

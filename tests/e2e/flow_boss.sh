#!/usr/bin/env bash
# The stage's boss, in mode 3, in a game started through the menus: shooting
# through the waves, the dialogue's balloon shows with its line inside it
# and the shot key moves it on (its key waits would hold it ten seconds),
# the boss's card shows its name and bonus and the boss time its digits at
# the playfield's top, a bomb leaves clearly fewer bullets, and the closing
# dialogue opens the stage clear screen with its bonus.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

stage="settings"
prepare_config 3
stage="boss"
start_game
hold z
wait_frame ' dialogue 1 ' 14400 "the boss's dialogue"
release z
# The line reaches its balloon a few frames after the balloon: two
# screenshots, looked at once the dialogue has been moved on.
snapshot "$id" e2e-dialogue.png ' dialogue 1 ' || wrong_state e2e-dialogue.png ' dialogue 1 '
cp "$shot" "$work/dialogue1.png"
snapshot "$id" e2e-dialogue.png ' dialogue 1 ' || wrong_state e2e-dialogue.png ' dialogue 1 '
press z z z z
wait_frame ' dialogue 0 logo [0-9]+ card [1-9]' 1800 "the boss's card after the dialogue"
# Counted in seconds of play, which a busy machine does not stretch.
talked=$(grep -ac '^play [0-9]*s:.*dialogue 1 ' "$work/err")
[ "$talked" -le 7 ] || fail "the shot key did not move the dialogue on ($talked seconds of dialogue)"
if ! python3 "$pngcheck" "$work/dialogue1.png" balloon; then
    python3 "$pngcheck" "$shots/e2e-dialogue.png" balloon || fail "no line inside a speech balloon"
fi
snapshot "$id" e2e-boss-card.png ' card [1-9]' || wrong_state e2e-boss-card.png ' card [1-9]'
python3 "$pngcheck" "$shot" card || fail "no card name or bonus"
python3 "$pngcheck" "$shot" clock || fail "no boss time at the top of the playfield"
# The rings fill the playfield (a miss clears it, so wait for a full one).
# The rings go on filling the field, and the trace counts once a second of
# play: the fewest bullets of the first three seconds the bomb runs are what
# it left. A press while the player is hit or comes back in starts nothing
# (bombs go only while it flies): the flow presses again on the next full
# field.
after=""
pictured=0
for attempt in 1 2 3 4 5; do
    wait_trace 'bullets [2-9][0-9][0-9] ' 40
    before=$(trace_value "$(latest_trace)" bullets)
    bombs=$(trace_value "$(latest_trace)" bombs)
    press x
    bombed=$(frame_now)
    # Three trace lines (seconds of play) after the bomb, within 480 frames.
    last=""
    seen=0
    while [ "$(frame_now)" -le $((bombed + 480)) ] && [ "$seen" -lt 3 ]; do
        line=$(latest_trace)
        if [ "$line" != "$last" ] && [ "$(trace_value "$line" bombs)" -lt "$bombs" ]; then
            last=$line
            seen=$((seen + 1))
            n=$(trace_value "$line" bullets)
            if [ -z "$after" ] || [ "$n" -lt "$after" ]; then after=$n; fi
        fi
        if [ "$seen" -gt 0 ] && [ "$pictured" -eq 0 ] && [ "$(frame_now)" -ge $((bombed + 60)) ]; then
            snapshot "$id" e2e-boss-bomb.png
            pictured=1
        fi
        tq frames 15
    done
    [ -n "$after" ] && break
    echo "  bomb press $attempt started no bomb: $(latest_trace)"
done
echo "  bullets before the bomb: $before, fewest while it ran: $after"
[ -n "$before" ] && [ -n "$after" ] && [ $((after * 2)) -lt "$before" ] ||
    fail "the bomb left $after of $before bullets"
# Shot down (or out of time), the boss leaves the closing dialogue, whose
# key wait times out; it opens the stage clear screen, which pays at least
# the stage's 100,000 points and shows its result over the playfield.
# The clear screen closes by itself: its picture is taken by the trace
# reader 30 frames after it opens (its text fades in).
hold z
snap_when e2e-clear.png ' clear [0-9]' 9000 30
release z
field clear "$snapline"
bonus=$value
echo "  stage clear bonus: $bonus"
[ "$bonus" -ge 100000 ] || fail "a stage clear bonus of $bonus"
python3 "$pngcheck" "$shot" clear || fail "no stage clear screen"
close
clean_log
echo "boss ok"

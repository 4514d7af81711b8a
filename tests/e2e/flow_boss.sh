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
# The line reaches its balloon a few frames after the balloon: pictures of
# the dialogue until one shows a line inside it (a line waits ten seconds
# for the key before it moves on by itself).
tries=6 want=' dialogue 1 ' screen e2e-dialogue.png balloon
# The shot key again until the dialogue is over: a press taken moves a
# line on; one made while a line is still being written is made again.
talked=$(grep -ac '^play [0-9]*s:.*dialogue 1 ' "$work/err")
press_until z ' dialogue 0 ' 30 40
wait_frame ' dialogue 0 logo [0-9]+ card [1-9]' 1800 "the boss's card after the dialogue"
# Counted in seconds of play, which a busy machine does not stretch.
talked=$(($(grep -ac '^play [0-9]*s:.*dialogue 1 ' "$work/err") - talked))
[ "$talked" -le 6 ] || fail "the shot key did not move the dialogue on ($talked seconds of dialogue after the first press)"
# The card's name slides in as it opens: pictures until one shows it, each
# of the card (the player does not shoot, so it lasts its time).
tries=6 want=' card [1-9]' screen e2e-boss-card.png card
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

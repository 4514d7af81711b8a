#!/usr/bin/env bash
# The play trace (one run-log line a second) of games started through the
# menus: a player left standing in the volleys and lasers loses lives and
# grazes; one holding the shot key shoots enemies down.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# Plays the demo stage holding the keys $2... and reads the play trace until
# the check $1 accepts its first and last lines.
traced_play() {
    local check=$1 deadline limit first="" last="" ok=""
    shift
    start_game
    [ $# -eq 0 ] || hold "$@"
    # 150 seconds of play.
    trace_now
    limit=$(($(frame_now) + 9000))
    while [ "$(frame_now)" -le "$limit" ]; do
        first=$(grep -a -m 1 '^play [0-9]*s:' "$work/err")
        # Whole lines only: the last one may still be being written.
        last=$(grep -a '^play [0-9]*s:.*bullets' "$work/err" | tail -n 1)
        if [ -n "$first" ] && [ -n "$last" ] && "$check" "$first" "$last"; then
            ok=1
            break
        fi
        tq frames 60
    done
    [ $# -eq 0 ] || release "$@"
    [ -n "$ok" ] || fail "the trace never showed it: ${first:-no trace} / ${last:-}"
    echo "  first: ${first%$'\r'}"
    echo "  then:  ${last%$'\r'}"
    close
    clean_log
}
# A player standing still in the demo volleys and lasers is grazed and hit:
# its lives fall below those of its first second, its graze rises above 0 and
# more than one laser is alive.
grazed_and_hit() {
    local lives0 lives graze lasers
    lives0=$(trace_value "$1" lives) lives=$(trace_value "$2" lives)
    graze=$(trace_value "$2" graze) lasers=$(trace_value "$2" lasers)
    [ -n "$lives0" ] && [ -n "$lives" ] && [ -n "$graze" ] && [ -n "$lasers" ] &&
        [ "$lives" -lt "$lives0" ] && [ "$graze" -gt 0 ] && [ "$lasers" -gt 1 ]
}
# A player holding the shot key shoots enemies down: the defeated tally and
# the score rise.
shoots_enemies_down() {
    local defeated score0 score
    defeated=$(trace_value "$2" defeated) score0=$(trace_value "$1" score) score=$(trace_value "$2" score)
    [ -n "$defeated" ] && [ -n "$score0" ] && [ -n "$score" ] && [ "$defeated" -gt 0 ] && [ "$score" -gt "$score0" ]
}

stage="settings"
prepare_config 3
stage="still player"
traced_play grazed_and_hit
stage="shooting player"
traced_play shoots_enemies_down z
echo "play ok"

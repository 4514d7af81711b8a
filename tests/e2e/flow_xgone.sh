#!/usr/bin/env bash
# The X server ends under the running program (as at a logout, a crashed
# server or a dropped remote connection): in the settings dialog of a first
# start, at the title and in play. Each time the program says so on standard
# error, writes the configuration and the score file as a normal exit does
# (they are removed just before, so they must be written anew) and ends with
# a failure status, instead of spinning for ever. So it does in its log box
# at the end of a failed start, with nothing left to write.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

data="$APPDATA/Tavrinelle/qelotr"
score="$data/scoreqelo.dat"
backup="$data/scoreqelobak.dat"

# An X server of the flow's own for one run of the program, which the flow
# then ends: DISPLAY names it, $xserver is its process (a job of the flow,
# ended with it should the flow fail).
own_server() {
    local deadline=$((SECONDS + 900))
    : > "$work/display"
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${screen_size}x24" \
        3> "$work/display" 2> "$work/xvfb.log" &
    xserver=$!
    until grep -q '^[0-9][0-9]*$' "$work/display"; do
        kill -0 "$xserver" 2>/dev/null || fail "the flow's X server did not start: $(cat "$work/xvfb.log")"
        [ "$SECONDS" -lt "$deadline" ] || fail "the flow's X server did not start"
        sleep 0.1
    done
    export DISPLAY=":$(head -n 1 "$work/display")"
}

# Removes the files $@, ends the program's X server and waits for the
# program to end by itself: generously capped for a loaded machine, the
# point being that it ends at all. It must fail, say what was lost, and
# have written the files again, whole (no temporary file left).
end_server() {
    local started status
    rm -f "$@"
    kill -TERM "$xserver"
    wait "$xserver" 2>/dev/null
    started=$SECONDS
    while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt $((started + 60)) ]; do sleep 0.1; done
    kill -0 "$pid" 2>/dev/null &&
        fail "the program did not end within 60 s of its X server (CPU $(ps -o %cpu= -p "$pid")%)"
    wait "$pid"
    status=$?
    pid=0
    echo "  ended $((SECONDS - started)) s after its X server, status $status"
    [ "$status" -ne 0 ] || fail "exit status 0 with the X server gone"
    grep -q '^X connection to :[0-9]* lost; ending' "$work/err" ||
        fail "standard error does not name the lost connection"
    local file
    for file in "$@"; do
        [ -s "$file" ] || fail "$(basename "$file") was not written on the way out"
    done
    ls "$data" | grep -q '\.tmp' && fail "temporary files left: $(ls "$data")"
    return 0
}

stage="settings dialog"
own_server
start
wait_window VRAN > /dev/null || exit 1
[ -s "$cfg" ] || fail "no configuration written at the start"
cp "$cfg" "$work/cfg.read"
end_server "$cfg"
cmp -s "$cfg" "$work/cfg.read" || fail "the configuration written on the way out is not the one in use"

stage="title"
# No dialog at the start from now on; window mode 3.
poke 132 0
poke 120 3
own_server
start_loaded
wait_menu
cp "$cfg" "$work/cfg.read"
end_server "$cfg" "$score" "$backup"
cmp -s "$cfg" "$work/cfg.read" || fail "the configuration written on the way out is not the one in use"
grep -q '^error : X connection to :[0-9]* lost' "$work/err" || fail "the run log does not name the loss"

stage="play"
own_server
# The keys go to this server until it ends.
tq display "$DISPLAY"
start_game
wait_play 120 3000
tq display -
end_server "$cfg" "$score" "$backup"

# A copy without its data archive fails and shows its log box.
stage="log box"
mkdir "$work/bare"
ln "$bin" "$work/bare/qelo" 2> /dev/null || cp "$bin" "$work/bare/qelo" || fail "cannot copy the program"
bin="$work/bare/qelo"
own_server
start
deadline=$((SECONDS + 1800))
until xwininfo -root -tree 2>/dev/null | grep -q '"log":'; do
    [ "$SECONDS" -lt "$deadline" ] || fail "no log box"
    alive "before its log box"
    sleep 0.2
done
end_server
echo "xgone ok"

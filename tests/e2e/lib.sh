# Shared parts of the end-to-end flows: each flow script sources this file
# and calls e2e_init with its arguments (the program, the screenshot folder).
# The flow then runs under its own virtual X server, with a fresh data folder.

# Re-runs the calling script under Xvfb unless it already is; sets bin,
# shots and work (a temporary folder removed at the end).
e2e_init() {
    if [ -z "${E2E_IN_XVFB:-}" ]; then
        # -noreset: Xvfb resets whenever its last client leaves and drops
        # connections made meanwhile; the program closes a first connection
        # of its own just before SDL opens one, and each xdotool poll comes
        # and goes.
        E2E_IN_XVFB=1 exec xvfb-run -a -s "-noreset -screen 0 2560x2048x24" "$0" "$@"
    fi
    # The helpers look at each result themselves (a search that finds
    # nothing yet is no failure).
    set +e +o pipefail
    set -u
    bin=$(realpath "$1")
    shots=$(realpath -m "${2:-shots}")
    work=$(mktemp -d)
    # A program left running (a failed or stopped flow) must not outlive it.
    trap '[ "${pid:-0}" -gt 0 ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
    trap 'exit 1' TERM INT
    export APPDATA="$work/appdata"
    export XDG_RUNTIME_DIR="$work/run"
    mkdir -p "$APPDATA" && mkdir -m 700 "$XDG_RUNTIME_DIR"
    export LANG=C LC_ALL=C
    # Without an X connection SDL quietly runs on its offscreen driver, with
    # no window to find: fail at once instead.
    export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
    # SDL's D-Bus helpers keep a little memory to the end; that is not ours.
    export ASAN_OPTIONS=detect_leaks=0
    # The runs watch long stretches of play: a game with no lives left plays
    # on instead of stopping at the game-over menu.
    export QELO_PLAY_ON=1
    pngcheck="$(dirname "${BASH_SOURCE[0]}")/pngcheck.py"
    cfg="$APPDATA/Tavrinelle/qelotr/qelo.cfg"
    shot="$APPDATA/Tavrinelle/qelotr/snapshot/qelo_000.png"
    replays="$APPDATA/Tavrinelle/qelotr/replay"
    title='QELO - Quarnix Velum. ver 0.01a'
    pid=0
    id=""
}

fail() {
    echo "at: ${stage:-start}" >&2
    echo "FAIL: $*" >&2
    echo "windows:" >&2
    xwininfo -root -tree 2>&1 | grep -v 'has no name' | sed 's/^/  /' >&2
    if [ "$pid" -gt 0 ] && kill -0 "$pid" 2>/dev/null; then
        echo "the program's threads:" >&2
        for t in /proc/"$pid"/task/*; do
            echo "$(cat "$t/comm" 2>/dev/null) waits in $(cat "$t/wchan" 2>/dev/null)"
        done | sort | uniq -c | sed 's/^/  /' >&2
        echo "the main thread:" >&2
        command -v gdb > /dev/null &&
            timeout 60 gdb -batch -p "$pid" -ex 'thread 1' -ex 'bt 25' 2>&1 |
            grep '^#' | sed 's/^/  /' >&2
    fi
    echo "the program's standard error:" >&2
    sed 's/^/  /' "$work/err" >&2
    [ "$pid" -gt 0 ] && kill "$pid" 2>/dev/null
    # The data archive goes back where the build keeps it.
    [ -e "$work/qelotr.dat" ] && mv "$work/qelotr.dat" "$(dirname "$bin")/"
    exit 1
}

start() {
    "$bin" > "$work/out" 2> "$work/err" &
    pid=$!
}
# Waits until a window named $1 is mapped; answers its id. A cold start of
# the sanitized build on a busy machine can take a while.
wait_window() {
    local found="" deadline=$((SECONDS + 150))
    while [ "$SECONDS" -lt "$deadline" ]; do
        found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$found" ] && { echo "$found"; return 0; }
        kill -0 "$pid" 2>/dev/null || fail "the program ended early: $(cat "$work/err")"
        sleep 0.2
    done
    fail "no window named $1"
}
# Ends the program as a window manager's close would, and expects success.
close() {
    kill -TERM "$pid"
    for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && fail "the program did not end on a close request"
    wait "$pid" || fail "exit status $? after a close request: $(cat "$work/err")"
    pid=0
}
# Fails when the run log holds an error or a script fault.
clean_log() {
    grep -q '^error' "$work/err" && fail "errors in the run log"
    grep -q 'script error' "$work/err" && fail "script faults in the run log"
    return 0
}
# Waits until loading has ended: the run log echoed on stderr says when.
wait_loaded() {
    local deadline=$((SECONDS + 150))
    until grep -q '^load time' "$work/err"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "loading never ended"
        kill -0 "$pid" 2>/dev/null || fail "the program ended while loading"
        sleep 0.2
    done
}
# Starts the program with its run log on stderr and waits for the title's
# loading to end; sets id to its window.
start_loaded() {
    export QELO_LOG_STDERR=1
    start
    id=$(wait_window "$title") || exit 1
    wait_loaded
}
# Presses the snapshot key in window $1 until the screenshot is written;
# keeps a copy as $shots/$2.
snapshot() {
    rm -f "$shot"
    for _ in $(seq 100); do
        # Held a moment: the game reads the key once a frame.
        xdotool windowfocus --sync "$1" keydown Home sleep 0.1 keyup Home 2>/dev/null
        sleep 0.3
        [ -s "$shot" ] && break
    done
    [ -s "$shot" ] || fail "no screenshot after the snapshot key"
    sleep 0.5
    mkdir -p "$shots" && cp "$shot" "$shots/$2"
}
# Screenshots as $1 until pngcheck's check ($2 and on) accepts one, at most
# $tries times (default 15) two seconds apart; its report is left in
# $work/check. Answers false when none passed.
snapshot_until() {
    local name=$1 n
    shift
    for n in $(seq "${tries:-15}"); do
        snapshot "$id" "$name"
        python3 "$pngcheck" "$shot" "$@" > "$work/check" 2>&1 && return 0
        [ "$n" -lt "${tries:-15}" ] && sleep 2
    done
    return 1
}
# Holds each key $@ in turn a few frames, then lets it go: the game samples
# its input once a frame, and a slow frame must still see the press.
press() {
    local key
    for key in "$@"; do
        xdotool windowfocus --sync "$id" keydown "$key" 2>/dev/null
        sleep 0.25
        xdotool keyup "$key" 2>/dev/null
        sleep 0.25
    done
}
hold() { local key; for key in "$@"; do xdotool windowfocus --sync "$id" keydown "$key" 2>/dev/null; done; }
release() { local key; for key in "$@"; do xdotool keyup "$key" 2>/dev/null; done; }
# Presses held a little under the 26 frames after which a move repeats, each
# in one xdotool call: on a loaded machine a key-up sent on its own may come
# late (a move repeats), and a short press may fall between two frames.
tap() { local key; for key in "$@"; do xdotool windowfocus --sync "$id" keydown "$key" sleep 0.35 keyup "$key" 2>/dev/null; sleep 0.4; done; }
# Closes the log box of process $1 with Enter; fails when none was shown
# before the process ended. The box must not have said it could not be
# shown (standard error in $2). In a UTF-8 locale SDL names the box in a
# type xdotool does not read, so xwininfo finds it.
close_log_box() {
    local seen=0 box
    for _ in $(seq 300); do
        kill -0 "$1" 2>/dev/null || break
        box=$(xwininfo -root -tree 2>/dev/null | awk '$2 == "\"log\":" { print $1; exit }')
        if [ -n "$box" ]; then
            seen=1
            xdotool windowfocus --sync "$box" key Return 2>/dev/null
        fi
        sleep 0.5
    done
    for _ in $(seq 200); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$1" 2>/dev/null && fail "the program did not end after its log box"
    grep -q 'could not be shown' "$2" && fail "no log box: $(cat "$2")"
    [ "$seen" -eq 1 ] || fail "no log box was shown"
}
# Sets one byte of the configuration file.
poke() { printf "\\x$(printf %02x "$2")" | dd of="$cfg" bs=1 seek="$1" conv=notrunc status=none; }
# Answers the settings dialog of a first start with Enter. No window manager
# runs here: the dialog gets the keyboard focus directly.
answer_dialog() {
    local dialog
    dialog=$(wait_window VRAN) || exit 1
    for _ in $(seq 20); do
        xdotool windowfocus --sync "$dialog" key Return 2>/dev/null
        xdotool search --onlyvisible --name '^VRAN$' > /dev/null 2>&1 || break
        sleep 0.5
    done
}
# A first start writes the default settings; then they stop asking at start
# (option bit 7 cleared) and open in screen mode $1.
prepare_config() {
    start
    answer_dialog
    wait_window "$title" > /dev/null || exit 1
    close
    [ -s "$cfg" ] || fail "no configuration written"
    poke 132 0
    poke 120 "$1"
}

# The value after a name in a play-trace line.
# (A run-log line ends in a carriage return.)
trace_value() { awk -v name="$2" '{ sub(/\r$/, ""); for (i = 1; i < NF; i++) if ($i == name) print $(i + 1) }' <<< "$1"; }
latest_trace() { grep -a '^play [0-9]*s:.*clear' "$work/err" | tail -n 1; }
# Waits (at most $2 seconds) until the latest trace line matches $1.
wait_trace() {
    local deadline=$((SECONDS + $2))
    until latest_trace | grep -q -- "$1"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the trace never showed '$1': $(latest_trace)"
        kill -0 "$pid" 2>/dev/null || fail "the program ended during play"
        sleep 0.5
    done
}

# The laser kinds no screenshot has shown yet: $work/lasers gathers the
# "lasers seen:" lines of pngcheck's reports.
missing_lasers() {
    local kind
    for kind in line infinite curve; do grep -qw "$kind" "$work/lasers" || echo "$kind"; done
}

# From the title into a game with the choices as they stand (Game Start,
# difficulty, character, the stone screen's centre): the confirm key, again
# and again, through each screen until the play trace shows the game
# running; the screens ignore it until they take keys. Needs
# QELO_TRACE_PLAY=1.
menu_to_game() {
    local deadline=$((SECONDS + 120))
    until grep -aq '^play [0-9]*s:' "$work/err"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the menus never started a game"
        kill -0 "$pid" 2>/dev/null || fail "the program ended in the menus"
        press z
        sleep 0.5
    done
}
# Starts the program, and through the title's menus a game with the current
# choices; the play trace is on.
start_game() {
    export QELO_TRACE_PLAY=1
    start_loaded
    menu_to_game
}
# In play: pauses, saves the replay (screenshots named from $1) (the confirmation's yes, slot 1, the
# name "AAAAAAAA": eight letters move the cursor to the end mark) and leaves
# the slot list, which returns to the title. Fails when no file was written.
# Each step of the menu waits up to 30 frames before it takes keys: a slow
# frame loop gets three seconds.
save_replay_slot1() {
    press Escape
    sleep 3
    snapshot "$id" "${1:-e2e}-pause.png"
    press Down Down z
    sleep 3
    press Up z
    sleep 3
    snapshot "$id" "${1:-e2e}-save-slots.png"
    press z
    sleep 2
    press z z z z z z z z z
    snapshot "$id" "${1:-e2e}-save-name.png"
    local deadline=$((SECONDS + 20))
    until [ -s "$replays/qelo_01.rpy" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "no replay saved into slot 1"
        sleep 0.5
    done
    grep -aq 'Name AAAAAAAA' "$replays/qelo_01.rpy" || fail "the replay does not carry the typed name"
    # The frames the replay holds: leaving for the title plays one more.
    saved_frames=$( [ -n "${QELO_HASH_TRACE:-}" ] && wc -l < "$QELO_HASH_TRACE" )
    sleep 0.5
    press x
}

# A screenshot taken until its check passes (at most $tries, 8 by default)
# by $checker when a flow sets one, else the game's picture check; the
# check's report shown, a fault when it never passes.
screen() {
    local name=$1
    shift
    pngcheck=${checker:-$pngcheck} tries=${tries:-8} snapshot_until "$name" "$@" ||
        { cat "$work/check"; fail "$name is wrong"; }
    cat "$work/check"
}

# Shared parts of the end-to-end flows: each flow script sources this file
# and calls e2e_init with its arguments (the program, the screenshot folder).
# The flow then runs on a virtual X server of its own (several flows run side
# by side), with a fresh data folder.
#
# The flows wait on the game and steer by what it reports, never by their
# own reaction time. The program writes the frame trace (QELO_FRAME_TRACE,
# one line a frame: frame counter, scene, the buttons and keys it read, the
# state and cursor of every menu and selector on the screen, the screenshots
# taken so far and in play the play trace's counts). One long-lived reader,
# tracer.py, follows it for the whole flow and sends the keys: a key that
# only has to be seen once is let go as soon as a frame has read it. Menus
# are steered closed-loop: move_to presses until the reported cursor is on
# the item, correcting (and logging) an overshoot. A screenshot's frame line
# says what state the picture shows, checked before its pixels. Waits are
# bounded in frames of the program or of play; the only clock is the
# reader's cap against a program that writes no frame at all for a long time.
#
# Set-up and the program:
#   e2e_init BIN [SHOTS]      re-runs the flow under its own X server
#                             (E2E_SCREEN, 1920x1080x24 by default); sets bin,
#                             shots, screen_size, work (removed at the end; with
#                             E2E_KEEP set, copied into that folder first: the
#                             frame trace, the run log), cfg, shot, replays;
#                             starts the trace reader
#   start / start_loaded      the program (start_loaded: run log on stderr, its
#                             window in $id, loading over)
#   wait_window NAME          the id of the window NAME once it is mapped
#   wait_geometry ID SIZE [WHAT]  until window ID is SIZE (geometry ID: its size)
#   wait_loaded               until the run log says loading has ended
#   close                     ends the program as a close request would; expects 0
#   clean_log                 fails on an error or script fault in the run log
#   prepare_config MODE       a first start's settings, then screen mode MODE
#   answer_dialog             answers the settings dialog with Enter
#   close_log_box PID ERR [PNG [LIKE]]  closes the log box of PID; fails
#                             without one (PNG: its picture, which must be
#                             LIKE's)
#   poke OFFSET BYTE          sets one byte of qelo.cfg
#   fail MESSAGE              reports the state and ends the flow
# The frame trace ($tline: the line a command answered with):
#   tq COMMAND...             one command to the reader (tracer.py lists them)
#   trace_now                 $tline the latest line
#   field NAME [LINE]         NAME's value in $value; frame_value echoes it
#   wait_frames N             until N more frames have run
#   wait_frame PATTERN N [WHAT]  until a line matches PATTERN (extended regular
#                             expression), within N frames (frame_within:
#                             answers instead of failing)
#   wait_until COMMAND N [WHAT]  until COMMAND succeeds, within N frames
#   wait_play P N             until P frames of play, within N frames
#   wait_menu                 until the title's main menu takes keys
#   title_state STATE [N]     until the title is in STATE, then N frames more
#                             (default 45: a screen takes keys some 20 to 40
#                             frames after it opens)
#   title_to STATE [KEY]      KEY (z) until the screen takes it, then title_state
#   pause_state SUB [N]       the same for the in-game menu's step SUB
# Keys (X key names: Return, Escape, Home, Shift_L, the arrows, letters):
#   press KEY...              one press each: let go as soon as read (tap: same)
#   hold KEY... / release KEY...  down (up) until a frame reads them so
#   move_to FIELD VALUE [DEC INC]  the cursor FIELD to VALUE, closed-loop
#   step_to FIELD VALUE KEY   KEY until FIELD shows VALUE (no order)
#   press_until KEY PATTERN   KEY again until a frame matches PATTERN
# Screenshots (the snapshot key; $snapline the state the picture shows):
#   snapshot ID NAME [STATE]  one, copied to $shots/NAME, $shot its file
#   snap_when NAME PATTERN N [DELAY]  one as soon as a frame matches (and
#                             DELAY frames more), checked to show it
#                             (snap_within: unchecked, answers 1 when none did)
#   snapshot_until NAME CHECK...  until pngcheck's CHECK passes ($tries; a
#                             picture must show a state matching $want)
#   screen NAME CHECK...      the same with $checker, failing when none passes
# The play trace (QELO_TRACE_PLAY, a run-log line a second of play):
#   latest_trace, trace_value LINE NAME, wait_trace PATTERN SECONDS
#   menu_to_game, start_game  the confirm key through the start screens
#   confirm_to_playback       a replay's row: the confirm key until it plays
#   save_replay_slot1 [NAME]  from play: pause, save into slot 1 as AAAAAAAA
#   type_name ENTRY...        the confirm key on each name grid entry in turn
#   save_replay_name [NAME]   from play: pause, the name entry for slot 1
#                             (AAAAAAAA typed and confirmed)

# Re-runs the calling script on an X server of its own unless it already
# is; sets bin, shots and work (a temporary folder removed at the end).
e2e_init() {
    if [ -z "${E2E_IN_XVFB:-}" ]; then
        # A common desktop. The borderless and full-screen modes cover the
        # whole screen, and the software renderer's cost grows with it.
        E2E_IN_XVFB=1 exec "$(dirname "${BASH_SOURCE[0]}")/xserver.sh" "${E2E_SCREEN:-1920x1080x24}" "$0" "$@"
    fi
    # The desktop's size (WIDTHxHEIGHT): the window of those modes.
    screen_size=$(xdotool getdisplaygeometry | tr ' ' x)
    # The helpers look at each result themselves (a search that finds
    # nothing yet is no failure).
    set +e +o pipefail
    set -u
    bin=$(realpath "$1")
    shots=$(realpath -m "${2:-shots}")
    work=$(mktemp -d)
    # A program left running (a failed or stopped flow) must not outlive it.
    # So must a job of the flow's own (keys held beside it).
    trap '[ "${pid:-0}" -gt 0 ] && kill -9 "$pid" 2>/dev/null
          for job in $(jobs -p); do kill "$job" 2>/dev/null; done
          [ -n "${TRACER_PID:-}" ] && kill "$TRACER_PID" 2>/dev/null
          [ -n "${E2E_KEEP:-}" ] && mkdir -p "$E2E_KEEP" && cp -r "$work" "$E2E_KEEP/"
          rm -rf "$work"' EXIT
    trap 'exit 1' TERM INT
    export APPDATA="$work/appdata"
    export XDG_RUNTIME_DIR="$work/run"
    mkdir -p "$APPDATA" && mkdir -m 700 "$XDG_RUNTIME_DIR"
    export LANG=C LC_ALL=C
    # Without an X connection SDL quietly runs on its offscreen driver, with
    # no window to find: fail at once instead.
    export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
    # The software renderer starts a thread per processor of the machine, not
    # of the cores this run may use: held to two cores, eight threads only
    # take turns. The pictures are the same for any number.
    export LP_NUM_THREADS=${LP_NUM_THREADS:-$(nproc)}
    # SDL's D-Bus helpers keep a little memory to the end; that is not ours.
    export ASAN_OPTIONS=detect_leaks=0
    # The runs watch long stretches of play: a game with no lives left plays
    # on instead of stopping at the game-over menu.
    export QELO_PLAY_ON=1
    export QELO_FRAME_TRACE="$work/frames"
    pngcheck="$(dirname "${BASH_SOURCE[0]}")/pngcheck.py"
    cfg="$APPDATA/Tavrinelle/qelotr/qelo.cfg"
    shot="$APPDATA/Tavrinelle/qelotr/snapshot/qelo_000.png"
    replays="$APPDATA/Tavrinelle/qelotr/replay"
    title='QELO - Quarnix Velum. ver 0.01a'
    pid=0
    id=""
    twindow=""
    tline=""
    snapline=""
    # The trace reader, for the whole flow.
    coproc TRACER { exec python3 -u "$(dirname "${BASH_SOURCE[0]}")/tracer.py" "$QELO_FRAME_TRACE" 2> "$work/tracer.err"; }
}

fail() {
    echo "at: ${stage:-start}" >&2
    echo "FAIL: $*" >&2
    echo "the last frame: ${tline:-none}" >&2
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
    [ -s "$work/tracer.err" ] && { echo "the trace reader's errors:" >&2; sed 's/^/  /' "$work/tracer.err" >&2; }
    echo "the program's standard error:" >&2
    sed 's/^/  /' "$work/err" >&2
    [ "$pid" -gt 0 ] && kill "$pid" 2>/dev/null
    exit 1
}

# A run of the program, with a fresh frame trace.
start() {
    : > "$QELO_FRAME_TRACE"
    tq reset
    tq window 0
    twindow=""
    tline=""
    "$bin" > "$work/out" 2> "$work/err" &
    pid=$!
    tq pid "$pid"
}
alive() { kill -0 "$pid" 2>/dev/null || fail "the program ended${1:+ $1}"; }
# Waits until a window named $1 is mapped; answers its id. A cold start of
# the sanitized build on a busy machine can take a while: the wall-clock
# caps here, before the program writes frames, are far above any real run.
wait_window() {
    local found="" deadline=$((SECONDS + 1800))
    while [ "$SECONDS" -lt "$deadline" ]; do
        found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$found" ] && { echo "$found"; return 0; }
        kill -0 "$pid" 2>/dev/null || fail "the program ended early: $(cat "$work/err")"
        sleep 0.2
    done
    fail "no window named $1"
}
# The size of window $1 (WIDTHxHEIGHT).
geometry() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'; }
# Waits until window $1 has the size $2: a window may be sized after it is
# mapped, or after another client asked. Fails as $3 otherwise.
wait_geometry() {
    local deadline=$((SECONDS + 900))
    until [ "$(geometry "$1")" = "$2" ] || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.2; done
    [ "$(geometry "$1")" = "$2" ] || fail "${3:-the window} is $(geometry "$1"), not $2"
}
# Ends the program as a window manager's close would, and expects success.
close() {
    kill -TERM "$pid"
    local deadline=$((SECONDS + 900))
    while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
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
    local deadline=$((SECONDS + 1800))
    until grep -q '^load time' "$work/err"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "loading never ended"
        alive "while loading"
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

# ---------------------------------------------------------------------------
# The frame trace, through tracer.py: one process for the whole flow that
# follows the trace and sends the keys, so that no poll starts a process and
# a key is let go within a frame or two of being read.

# Sends one command to the trace reader and reads its reply: $tstatus (ok or
# timeout), $tdetail, $tline (the latest or the matching frame line).
# Answers 1 on a timeout; fails when the program ended (unless $tq_ended is
# set: then answers 2), stalled (unless $tq_stalled is set: 3), or the
# reader failed.
tq() {
    [ -n "${TRACER_PID:-}" ] || fail "the trace reader is not running: $(cat "$work/tracer.err" 2>/dev/null)"
    printf '%s\n' "$*" >&"${TRACER[1]}"
    IFS=$'\x1f' read -r tstatus tdetail tline <&"${TRACER[0]}" ||
        { TRACER_PID=""; fail "the trace reader ended: $(cat "$work/tracer.err")"; }
    case $tstatus in
        ok) return 0 ;;
        timeout) return 1 ;;
        ended) [ -n "${tq_ended:-}" ] && return 2; pid_ended "($1 ${2:-})" ;;
        stalled) [ -n "${tq_stalled:-}" ] && return 3
                 fail "no new frame for a long time: the program is stalled ($*)" ;;
        *) fail "the trace reader: $tstatus $tdetail ($*)" ;;
    esac
}
pid_ended() { fail "the program ended $1: $(tail -n 5 "$work/err" 2>/dev/null)"; }
# The window keys go to: the trace reader is told when $id changes.
key_window() { [ "${id:-}" = "${twindow:-}" ] || { tq window "${id:-0}"; twindow=${id:-}; }; }
# The value after name $1 in line $2 (default: the latest line read), in
# $value (no subshell); frame_value echoes it.
field() {
    local line=" ${2-$tline} "
    value=""
    [[ $line =~ \ $1\ ([^ ]+)\  ]] && value=${BASH_REMATCH[1]}
    return 0
}
frame_value() { field "$1"; echo "$value"; }
frame_now() { field frame; echo "${value:-0}"; }
# Reads the latest line into $tline.
trace_now() { tq now; }
# Waits until $1 more frames have run.
wait_frames() { tq frames "$1"; }
# Whether a frame's line (the latest or a later one) matches $1 (a regular
# expression, Python's: ERE with lookaheads) within $2 frames from now;
# $tline is that line.
frame_within() { tq wait "$2" "$1"; }
# The same, failing when none does; $3 says what was awaited.
wait_frame() { frame_within "$1" "$2" || fail "no ${3:-frame showing '$1'} within $2 frames"; }
# Waits until the command $1 succeeds (tried every few frames), at most $2
# frames from now; $3 says what was awaited.
wait_until() {
    local limit
    trace_now
    limit=$(($(frame_now) + $2))
    until eval "$1"; do
        [ "$(frame_now)" -le "$limit" ] || fail "${3:-$1} not within $2 frames"
        tq frames 5
    done
}
# Until the frames of play reach $1, at most $2 frames from now.
wait_play() { tq atleast "$2" play "$1" || fail "not $1 frames of play within $2 frames"; }
# The title's main menu, shown and taking keys (some 130 frames after it
# shows), no notice over it.
wait_menu() { wait_frame ' title 1 titleSub 2 .* notice -1 ' 3000 "main menu taking keys"; }
# The title in state $1, then $2 (45) frames more for its screen to take keys.
title_state() { wait_frame " title $1 " 3000 "title state $1"; wait_frames "${2:-45}"; }
# From one title screen to the one in state $1 with key $2 (z): pressed
# until the screen takes it (it leaves the step that takes keys at once),
# then title_state $1. (The reader's patterns are Python's.)
title_to() {
    local from sub
    trace_now
    field title
    from=$value
    field titleSub
    sub=$value
    [ "$from" != "$1" ] || fail "already in title state $1"
    press_until "${2:-z}" " title ($from titleSub (?!$sub )|$1 )"
    title_state "$1" "${3:-45}"
}
# The in-game menu at step $1, then $2 (35) frames more.
pause_state() { wait_frame " pauseSub $1 " 3000 "in-game menu step $1"; wait_frames "${2:-35}"; }

# ---------------------------------------------------------------------------
# Keys (xdotool key names: Return, Escape, Home, Shift_L, the arrows, letters)

# One press of $2 on the selector of field $1, aimed at $3: a press that moved
# it more than one step (a repeat, a key seen twice) is logged as corrected.
press_step() {
    local name=$1 key=$2 target=$3 down up steps from to
    press_field=$name press "$key"
    read -r down up steps from to <<< "$tdetail"
    [ "$steps" -le 1 ] ||
        echo "  correction: one press of $key (read in frames $down to $up) moved $name $steps steps, $from to $to; aiming at $target"
}

# One press of each key $@ in turn: held until a frame reads it, let go at
# once, then until a frame reads it up and one frame more. $tdetail: the
# frames it was read down and up, and for a field $press_field the steps it
# took and its values before and after.
press() {
    local key
    key_window
    for key in "$@"; do
        tq press "$key" ${press_field:-} || fail "no frame read $key"
    done
}
tap() { press "$@"; }
# Held until a frame reads them all down; let go until one reads them up.
hold() { key_window; tq hold "$@" || fail "no frame read $* down"; }
release() { tq release "$@" || fail "no frame read $* up"; }
# Moves the cursor reported as field $1 to the value $2 one press at a time
# (key $3, default Up, while it is above, $4, Down, while below), reading it
# from the trace after each press: a screen not yet taking keys gets the
# press again, and a press that moved it more than one step (a key repeat,
# a stalled machine) is logged and corrected by the next. Fails when the
# cursor never gets there within $5 (40) presses.
move_to() {
    local name=$1 target=$2 dec=${3:-Up} inc=${4:-Down} n key
    trace_now
    for ((n = 0; n < ${5:-40}; n++)); do
        field "$name"
        [ -n "$value" ] || fail "no field $name in the trace"
        [ "$value" = "$target" ] && return 0
        if [ "$value" -lt "$target" ]; then key=$inc; else key=$dec; fi
        press_step "$name" "$key" "$target"
    done
    field "$name"
    fail "$name never reached $2 (it is $value)"
}
# The same for a selector whose values have no order: key $3 pressed until
# field $1 shows $2 (at most $4, 12, presses).
step_to() {
    local name=$1 target=$2 key=$3 n
    trace_now
    for ((n = 0; n < ${4:-12}; n++)); do
        field "$name"
        [ "$value" = "$target" ] && return 0
        press_step "$name" "$key" "$target"
    done
    field "$name"
    fail "$name never reached $2 with $key (it is $value)"
}
# Presses key $1 until a frame matches $2, which each press that is taken
# shows at once: the press is made again when $3 (30) frames pass without
# it (the screen did not take keys yet). At most $4 (20) presses.
press_until() {
    local n
    for ((n = 0; n < ${4:-20}; n++)); do
        frame_within "$2" 0 && return 0
        press "$1"
        # From the frame that read the press on.
        tq since_press "${3:-30}" "$2" && return 0
    done
    fail "no frame showing '$2' after $n presses of $1"
}

# ---------------------------------------------------------------------------
# Screenshots

# Presses the snapshot key in window $1 and waits for the screenshot; keeps
# a copy as $shots/$2. $snapline: the frame line written as the picture was
# taken, the state it shows. With $3 (a regular expression) that state must
# match it: answers 3 (the picture taken anyway) when it does not.
snapshot() {
    local saved=$id
    rm -f "$shot"
    id=$1
    key_window
    tq snap || fail "the snapshot key was never read"
    snapline=$tline
    id=$saved
    key_window
    keep_shot "$2"
    [ -z "${3:-}" ] || shows "$3" || return 3
}
# Copies the screenshot being written into the kept shots as $1: written by a
# thread of its own, it is whole once its last chunk is there.
keep_shot() {
    local n
    for ((n = 0; ; n++)); do
        [ -s "$shot" ] && tail -c 12 "$shot" | grep -aq IEND && break
        [ "$n" -lt 3000 ] || fail "no screenshot after the snapshot key"
        tq frames 1
    done
    mkdir -p "$shots" && cp "$shot" "$shots/$1"
}
# Whether the last screenshot's state matches $1.
shows() { [[ $snapline =~ $1 ]]; }
# The failure for a screenshot of the wrong state.
wrong_state() { fail "took a picture of the wrong state for ${1:-it} (wanted '$2'; as it was taken: $snapline)"; }
# Takes a screenshot as $1 once a frame matches $2 (within $3 frames) and
# $4 (0) frames more have run, all within the trace reader, and checks that
# the picture shows that state ($5, default $2): a state that ends by itself
# is caught however late the flow is.
snap_when() {
    snap_within "$1" "$2" "$3" "${4:-0}" || fail "no frame showing '$2' within $3 frames for $1"
    shows "${5:-$2}" || wrong_state "$1" "${5:-$2}"
}
# The same picture, unchecked, answering 1 (none taken) when no frame matched.
snap_within() {
    rm -f "$shot"
    key_window
    tq snap_when "$3" "${4:-0}" "$2" || return 1
    snapline=$tline
    keep_shot "$1"
}
# Screenshots as $1 until pngcheck's check ($2 and on) accepts one, at most
# $tries times (default 15) a second of the game's frames apart; its report
# is left in $work/check. With $want set, a picture must show a state
# matching it before its pixels are looked at ($wrong counts those that did
# not). Answers false when none passed.
snapshot_until() {
    local name=$1 n
    shift
    wrong=0
    for ((n = 1; n <= ${tries:-15}; n++)); do
        if snapshot "$id" "$name" "${want:-}"; then
            python3 "$pngcheck" "$shot" "$@" > "$work/check" 2>&1 && return 0
        else
            wrong=$((wrong + 1))
            echo "the picture shows the wrong state: $snapline" > "$work/check"
        fi
        [ "$n" -lt "${tries:-15}" ] && wait_frames 60
    done
    return 1
}
# Closes the log box of process $1 with Enter; fails when none was shown
# before the process ended. The box must not have said it could not be
# shown (standard error in $2). With $3 its picture is kept there first,
# once drawn (xgrab.py), and with $4 it must be the picture in $4. SDL names
# the box in a UTF-8 type xdotool does not read, so xwininfo finds it.
close_log_box() {
    local seen=0 box deadline=$((SECONDS + 1800))
    while kill -0 "$1" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
        box=$(xwininfo -root -tree 2>/dev/null | awk '$2 == "\"log\":" { print $1; exit }')
        if [ -n "$box" ]; then
            if [ "$seen" -eq 0 ] && [ -n "${3:-}" ]; then
                python3 "$(dirname "${BASH_SOURCE[0]}")/xgrab.py" "$box" "$3" ${4:+"$4"} ||
                    fail "the log box's picture ($3) is wrong"
            fi
            seen=1
            xdotool windowfocus --sync "$box" key Return 2>/dev/null
        fi
        sleep 0.5
    done
    deadline=$((SECONDS + 900))
    while kill -0 "$1" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
    kill -0 "$1" 2>/dev/null && fail "the program did not end after its log box"
    grep -q 'could not be shown' "$2" && fail "no log box: $(cat "$2")"
    [ "$seen" -eq 1 ] || fail "no log box was shown"
}
# Sets one byte of the configuration file.
poke() { printf "\\x$(printf %02x "$2")" | dd of="$cfg" bs=1 seek="$1" conv=notrunc status=none; }
# Answers the settings dialog of a first start with Enter. No window manager
# runs here: the dialog gets the keyboard focus directly.
answer_dialog() {
    local dialog deadline=$((SECONDS + 900))
    dialog=$(wait_window VRAN) || exit 1
    while xdotool search --onlyvisible --name '^VRAN$' > /dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the settings dialog did not take Enter"
        xdotool windowfocus --sync "$dialog" key Return 2>/dev/null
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

# ---------------------------------------------------------------------------
# The play trace

# The value after a name in a play-trace line.
# (A run-log line ends in a carriage return.)
trace_value() { awk -v name="$2" '{ sub(/\r$/, ""); for (i = 1; i < NF; i++) if ($i == name) { print $(i + 1); exit } }' <<< "$1"; }
latest_trace() { grep -a '^play [0-9]*s:.*clear' "$work/err" | tail -n 1; }
# Waits until the latest trace line matches $1, within $2 seconds of play
# (frames of the program counted by the frame trace), looking every 20.
wait_trace() {
    local limit
    trace_now
    limit=$(($(frame_now) + $2 * 60))
    until latest_trace | grep -q -- "$1"; do
        [ "$(frame_now)" -le "$limit" ] || fail "the trace never showed '$1' within $2 seconds: $(latest_trace)"
        tq frames 20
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
# and again, through each screen until a frame of play runs (within 3000
# frames); the screens ignore it until they take keys.
menu_to_game() {
    local limit
    trace_now
    limit=$(($(frame_now) + 3000))
    until frame_within ' play [0-9]' 0; do
        [ "$(frame_now)" -le "$limit" ] || fail "the menus never started a game"
        press z
        frame_within ' play [0-9]' 10 && break
    done
}
# From a replay's row in a replay list (title state 12, its rows taking
# keys): the confirm key opens its stage choice (titleSub 4), and confirms
# the stage until a frame of play runs.
confirm_to_playback() {
    press_until z ' title 12 titleSub [3-9] '
    wait_frames 45
    press_until z ' play [0-9]' 300 5 || fail "the replay list started no playback"
}
# Starts the program, and through the title's menus a game with the current
# choices; the play trace is on.
start_game() {
    export QELO_TRACE_PLAY=1
    start_loaded
    menu_to_game
}
# On a name grid (the title's or the in-game menu's): the confirm key
# ($confirm_key, z unless a flow mapped the shot elsewhere) on each grid
# entry $@ in turn (0 A, 1 B, ... on the first row), each press until the
# name is a character longer. Eight characters take the cursor to the end
# mark.
type_name() {
    local entry length
    for entry in "$@"; do
        trace_now
        field nameLength
        length=$value
        [ "$length" -ge 0 ] || fail "no name entry open"
        move_to nameCursor "$entry" Left Right
        press_until "${confirm_key:-z}" " nameLength $((length + 1)) "
    done
}
# In play: pauses and goes to the replay saving's name entry for slot 1
# (screenshots named from $1; the confirmation's yes, slot 1), types the
# name "AAAAAAAA" and confirms it on the end mark. Each step of the menu
# takes keys some 30 frames after it shows.
save_replay_name() {
    local key=${confirm_key:-z}
    press_until Escape ' pauseSub 6 ' 60
    wait_frames 35
    snapshot "$id" "${1:-e2e}-pause.png" ' pauseSub 6 ' || wrong_state "${1:-e2e}-pause.png" ' pauseSub 6 '
    move_to pauseCursor 2
    press_until "$key" ' pauseSub 9 '
    wait_frames 35
    move_to pauseCursor 0
    press_until "$key" ' pauseSub 1[01] '
    pause_state 11
    snapshot "$id" "${1:-e2e}-save-slots.png" ' pauseSub 11 ' || wrong_state "${1:-e2e}-save-slots.png" ' pauseSub 11 '
    move_to pauseCursor 0
    press_until "$key" ' pauseSub 12 '
    wait_frames 35
    type_name 0 0 0 0 0 0 0 0
    snapshot "$id" "${1:-e2e}-save-name.png" ' pauseSub 12 .* nameLength 8 ' ||
        wrong_state "${1:-e2e}-save-name.png" ' pauseSub 12 .* nameLength 8 '
    field nameCursor "$snapline"
    [ "$value" -eq 90 ] || fail "eight letters left the name cursor on $value, not on the end mark"
    press_until "$key" ' pauseSub 11 '
}
# The same, then the replay is found in slot 1 under the name, and the slot
# list is left, which returns to the title. $saved_frames: the frames the
# hash trace holds as it was saved.
save_replay_slot1() {
    save_replay_name "$@"
    wait_until '[ -s "$replays/qelo_01.rpy" ]' 600 "a replay saved into slot 1"
    grep -aq 'Name AAAAAAAA' "$replays/qelo_01.rpy" || fail "the replay does not carry the typed name"
    # The frames the replay holds: leaving for the title plays one more.
    saved_frames=$( [ -n "${QELO_HASH_TRACE:-}" ] && wc -l < "$QELO_HASH_TRACE" )
    pause_state 11 10
    press_until x ' pauseSub (18|-1) '
}

# A screenshot taken until its check passes (at most $tries, 8 by default)
# by $checker when a flow sets one, else the game's picture check; the
# check's report shown, a fault when it never passes.
screen() {
    local name=$1
    shift
    pngcheck=${checker:-$pngcheck} tries=${tries:-8} snapshot_until "$name" "$@" || {
        cat "$work/check"
        [ "$wrong" -lt "${tries:-8}" ] || wrong_state "$name" "$want"
        fail "$name is wrong"
    }
    cat "$work/check"
}

# Shared parts of the end-to-end flows: each flow script sources this file
# and calls e2e_init with its arguments (the program, the screenshot folder).
# The flow then runs on a virtual X server of its own (several flows run side
# by side), with a fresh data folder.
#
# The flows wait on the game, not on the clock. The program writes the frame
# trace (QELO_FRAME_TRACE, one line a frame: frame counter, scene, the
# buttons and keys it read, the title's and the in-game menu's states and in
# play the play trace's counts); a key is held until a frame shows it read,
# waits are bounded in frames of the program or seconds of play, and the
# wall-clock caps only catch a program that stalls (they allow a software
# renderer on a busy machine a few frames a second).
#
# Set-up and the program:
#   e2e_init BIN [SHOTS]      re-runs the flow under its own X server; sets bin,
#                             shots, work (removed at the end), cfg, shot, replays
#   start / start_loaded      the program (start_loaded: run log on stderr, its
#                             window in $id, loading over)
#   wait_window NAME          the id of the window NAME once it is mapped
#   wait_loaded               until the run log says loading has ended
#   close                     ends the program as a close request would; expects 0
#   clean_log                 fails on an error or script fault in the run log
#   prepare_config MODE       a first start's settings, then screen mode MODE
#   answer_dialog             answers the settings dialog with Enter
#   close_log_box PID ERR     closes the log box of PID; fails without one
#   poke OFFSET BYTE          sets one byte of qelo.cfg
#   fail MESSAGE              reports the state and ends the flow
# The frame trace:
#   trace_read                the complete lines written since the last read
#                             into the file $tnew; $tline the latest line
#   frame_value NAME          NAME's value in the latest line
#   wait_frames N             until N more frames have run
#   wait_frame PATTERN N [WHAT]  until a line matches PATTERN (grep -E),
#                             within N frames (frame_within: answers instead)
#   wait_until COMMAND N [WHAT]  until COMMAND succeeds, within N frames
#   wait_play P N             until P frames of play, within N frames
#   wait_menu                 until the title's main menu takes keys
#   title_state STATE [N]     until the title is in STATE, then N frames more
#                             (default 45: a screen takes keys some 20 to 40
#                             frames after it opens)
#   pause_state SUB [N]       the same for the in-game menu's step SUB
# Keys (xdotool key names; each needs its code in vk):
#   press KEY...              each in turn held until a frame reads it, then
#                             let go until one reads it up (tap: the same)
#   hold KEY... / release KEY...  held until read down / up
# Screenshots (the snapshot key, pressed as above):
#   snapshot ID NAME          one, copied to $shots/NAME, $shot its file
#   snapshot_until NAME CHECK...  until pngcheck's CHECK passes ($tries)
#   screen NAME CHECK...      the same with $checker, failing when none passes
# The play trace (QELO_TRACE_PLAY, a run-log line a second of play):
#   latest_trace, trace_value LINE NAME, wait_trace PATTERN SECONDS
#   menu_to_game, start_game  the confirm key through the start screens
#   confirm_to_playback       a replay's row: the confirm key until it plays
#   save_replay_slot1 [NAME]  from play: pause, save into slot 1 as AAAAAAAA

# Re-runs the calling script on an X server of its own unless it already
# is; sets bin, shots and work (a temporary folder removed at the end).
e2e_init() {
    if [ -z "${E2E_IN_XVFB:-}" ]; then
        E2E_IN_XVFB=1 exec "$(dirname "${BASH_SOURCE[0]}")/xserver.sh" "${E2E_SCREEN:-2560x2048x24}" "$0" "$@"
    fi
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
          rm -rf "$work"' EXIT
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
    export QELO_FRAME_TRACE="$work/frames"
    pngcheck="$(dirname "${BASH_SOURCE[0]}")/pngcheck.py"
    cfg="$APPDATA/Tavrinelle/qelotr/qelo.cfg"
    shot="$APPDATA/Tavrinelle/qelotr/snapshot/qelo_000.png"
    replays="$APPDATA/Tavrinelle/qelotr/replay"
    title='QELO - Quarnix Velum. ver 0.01a'
    pid=0
    id=""
    tpos=0
    tline=""
    tnew=/dev/null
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
    echo "the program's standard error:" >&2
    sed 's/^/  /' "$work/err" >&2
    [ "$pid" -gt 0 ] && kill "$pid" 2>/dev/null
    exit 1
}

# A run of the program, with a fresh frame trace.
start() {
    : > "$QELO_FRAME_TRACE"
    tpos=0
    tline=""
    "$bin" > "$work/out" 2> "$work/err" &
    pid=$!
}
alive() { kill -0 "$pid" 2>/dev/null || fail "the program ended${1:+ $1}"; }
# Waits until a window named $1 is mapped; answers its id. A cold start of
# the sanitized build on a busy machine can take a while.
wait_window() {
    local found="" deadline=$((SECONDS + 600))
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
    local deadline=$((SECONDS + 300))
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
    local deadline=$((SECONDS + 600))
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
# The frame trace

# The lines written since the last read, whole lines only (the one being
# written waits for the next read), into the file $tnew; tline the latest.
trace_read() {
    local size partial chunk="$work/chunk.$BASHPID"
    # Files of this process's own: a flow may read in a background job too.
    tnew="$work/new.$BASHPID"
    tail -c "+$((tpos + 1))" "$QELO_FRAME_TRACE" > "$chunk" 2>/dev/null
    size=$(stat -c %s "$chunk")
    partial=0
    if [ "$size" -gt 0 ] && [ -n "$(tail -c 1 "$chunk")" ]; then
        partial=$(tail -n 1 "$chunk" | wc -c)
        partial=$((partial - 1))
    fi
    head -c "$((size - partial))" "$chunk" > "$tnew"
    tpos=$((tpos + size - partial))
    [ "$size" -gt "$partial" ] && tline=$(tail -n 1 "$tnew")
    return 0
}
# The value after name $1 in the latest line (after a read).
frame_value() { trace_value "$tline" "$1"; }
frame_now() { local f; f=$(frame_value frame); echo "${f:-0}"; }
# The wall-clock cap of a wait of $1 frames: four frames a second at least.
wall_cap() { echo $((SECONDS + 180 + $1 / 4)); }
# Waits until $1 more frames have run.
wait_frames() {
    local deadline target
    deadline=$(wall_cap "$1")
    trace_read
    target=$(($(frame_now) + $1))
    until trace_read; [ "$(frame_now)" -ge "$target" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "$1 frames never ran (at frame $(frame_now))"
        alive
        sleep 0.1
    done
}
# Whether a frame's line matches $1 (grep -E) within $2 frames from now.
frame_within() {
    local deadline limit
    deadline=$(wall_cap "$2")
    trace_read
    grep -aqE -- "$1" "$tnew" && return 0
    limit=$(($(frame_now) + $2))
    while :; do
        sleep 0.1
        trace_read
        grep -aqE -- "$1" "$tnew" && return 0
        [ "$(frame_now)" -le "$limit" ] || return 1
        [ "$SECONDS" -lt "$deadline" ] || fail "no ${3:-frame showing '$1'}: the program is stalled"
        alive
    done
}
# The same, failing when none does; $3 says what was awaited.
wait_frame() { frame_within "$@" || fail "no ${3:-frame showing '$1'} within $2 frames"; }
# Waits until the command $1 succeeds (tried after each read of the trace),
# at most $2 frames from now; $3 says what was awaited.
wait_until() {
    local deadline limit
    deadline=$(wall_cap "$2")
    trace_read
    limit=$(($(frame_now) + $2))
    until eval "$1"; do
        [ "$(frame_now)" -le "$limit" ] || fail "${3:-$1} not within $2 frames"
        [ "$SECONDS" -lt "$deadline" ] || fail "${3:-$1}: not so, the program stalled"
        alive
        sleep 0.1
        trace_read
    done
}
# Until the frames of play reach $1, at most $2 frames from now.
wait_play() { wait_until "[ \"\$(frame_value play)\" -ge $1 ]" "$2" "$1 frames of play"; }
# The title's main menu, shown and taking keys (some 130 frames after it shows).
wait_menu() { wait_frame ' title 1 titleSub 2 ' 3000 "main menu taking keys"; }
# The title in state $1, then $2 (45) frames more for its screen to take keys.
title_state() { wait_frame " title $1 " 3000 "title state $1"; wait_frames "${2:-45}"; }
# The in-game menu at step $1, then $2 (35) frames more.
pause_state() { wait_frame " pauseSub $1 " 3000 "in-game menu step $1"; wait_frames "${2:-35}"; }

# ---------------------------------------------------------------------------
# Keys

# The virtual-key code the program reads for an xdotool key name.
vk() {
    case $1 in
        Return) echo 13 ;; Shift_L) echo 16 ;; Escape) echo 27 ;; Home) echo 36 ;;
        Left) echo 37 ;; Up) echo 38 ;; Right) echo 39 ;; Down) echo 40 ;;
        [a-z]) printf '%d\n' "'${1^^}" ;;
        *) echo "no key code for $1" >&2; echo 0 ;;
    esac
}
# Matches a line whose keys field holds code $1.
key_down_pattern() { echo " keys ([0-9]+,)*$1(,[0-9]+)* "; }
# Until a frame read every key of $2... down ($1 = down) or up.
keys_read() {
    local want=$1 key deadline=$((SECONDS + 300)) sent=0
    shift
    while :; do
        trace_read
        local ok=1
        for key in "$@"; do
            if [ "$want" = down ]; then
                grep -aqE -- "$(key_down_pattern "$(vk "$key")")" <<< "$tline" || ok=0
            else
                grep -aqE -- "$(key_down_pattern "$(vk "$key")")" <<< "$tline" && ok=0
            fi
        done
        [ "$ok" -eq 1 ] && [ -n "$tline" ] && return 0
        [ "$SECONDS" -lt "$deadline" ] || fail "no frame read $* $want"
        alive
        # A window that lost the focus has lost the key too: sent again.
        if [ $((SECONDS - sent)) -ge 20 ]; then
            sent=$SECONDS
            for key in "$@"; do
                if [ "$want" = down ]; then
                    xdotool windowfocus --sync "$id" keydown "$key" 2>/dev/null
                else
                    xdotool keyup "$key" 2>/dev/null
                fi
            done
        fi
        sleep 0.05
    done
}
hold() {
    local key
    trace_read
    for key in "$@"; do xdotool windowfocus --sync "$id" keydown "$key" 2>/dev/null; done
    keys_read down "$@"
}
release() {
    local key
    for key in "$@"; do xdotool keyup "$key" 2>/dev/null; done
    keys_read up "$@"
}
# Each key $@ in turn held until a frame reads it, then let go until one
# reads it up: seen once, a press, and never long enough to repeat.
press() { local key; for key in "$@"; do hold "$key"; release "$key"; done; }
tap() { press "$@"; }

# ---------------------------------------------------------------------------
# Screenshots

# Presses the snapshot key in window $1 and waits for the screenshot; keeps
# a copy as $shots/$2.
snapshot() {
    local saved=$id deadline
    rm -f "$shot"
    id=$1
    press Home
    id=$saved
    # Written by a thread of its own: whole once its last chunk is there.
    deadline=$((SECONDS + 300))
    until [ -s "$shot" ] && tail -c 12 "$shot" | grep -aq IEND; do
        [ "$SECONDS" -lt "$deadline" ] || fail "no screenshot after the snapshot key"
        alive "before the screenshot was written"
        sleep 0.1
    done
    mkdir -p "$shots" && cp "$shot" "$shots/$2"
}
# Screenshots as $1 until pngcheck's check ($2 and on) accepts one, at most
# $tries times (default 15) a second of the game's frames apart; its report
# is left in $work/check. Answers false when none passed.
snapshot_until() {
    local name=$1 n
    shift
    for n in $(seq "${tries:-15}"); do
        snapshot "$id" "$name"
        python3 "$pngcheck" "$shot" "$@" > "$work/check" 2>&1 && return 0
        [ "$n" -lt "${tries:-15}" ] && wait_frames 60
    done
    return 1
}
# Closes the log box of process $1 with Enter; fails when none was shown
# before the process ended. The box must not have said it could not be
# shown (standard error in $2). In a UTF-8 locale SDL names the box in a
# type xdotool does not read, so xwininfo finds it.
close_log_box() {
    local seen=0 box deadline=$((SECONDS + 600))
    while kill -0 "$1" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
        box=$(xwininfo -root -tree 2>/dev/null | awk '$2 == "\"log\":" { print $1; exit }')
        if [ -n "$box" ]; then
            seen=1
            xdotool windowfocus --sync "$box" key Return 2>/dev/null
        fi
        sleep 0.5
    done
    deadline=$((SECONDS + 120))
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
    local dialog deadline=$((SECONDS + 300))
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
# (frames of the program counted by the frame trace).
wait_trace() {
    local deadline limit
    deadline=$(wall_cap $(($2 * 60)))
    trace_read
    limit=$(($(frame_now) + $2 * 60))
    until latest_trace | grep -q -- "$1"; do
        trace_read
        [ "$(frame_now)" -le "$limit" ] || fail "the trace never showed '$1' within $2 seconds: $(latest_trace)"
        [ "$SECONDS" -lt "$deadline" ] || fail "the trace never showed '$1', the program stalled: $(latest_trace)"
        alive "during play"
        sleep 0.3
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
    local deadline limit
    deadline=$(wall_cap 3000)
    trace_read
    limit=$(($(frame_now) + 3000))
    until grep -aq ' play [0-9]' "$tnew"; do
        [ "$(frame_now)" -le "$limit" ] || fail "the menus never started a game"
        [ "$SECONDS" -lt "$deadline" ] || fail "the menus never started a game: the program stalled"
        alive "in the menus"
        press z
    done
}
# From a replay's row in a replay list: the confirm key through its stage
# choice, a few times, until a frame of play runs.
confirm_to_playback() {
    press z
    wait_frames 45
    local _
    for _ in 1 2 3 4 5; do
        press z
        frame_within ' play [0-9]' 300 && return 0
    done
    fail "the replay list started no playback"
}
# Starts the program, and through the title's menus a game with the current
# choices; the play trace is on.
start_game() {
    export QELO_TRACE_PLAY=1
    start_loaded
    menu_to_game
}
# In play: pauses, saves the replay (screenshots named from $1; the
# confirmation's yes, slot 1, the name "AAAAAAAA": eight letters move the
# cursor to the end mark) and leaves the slot list, which returns to the
# title. Fails when no file was written. Each step of the menu waits up to
# 30 frames before it takes keys.
save_replay_slot1() {
    press Escape
    pause_state 6
    snapshot "$id" "${1:-e2e}-pause.png"
    press Down Down z
    pause_state 9
    press Up z
    pause_state 11
    snapshot "$id" "${1:-e2e}-save-slots.png"
    press z
    pause_state 12
    press z z z z z z z z z
    snapshot "$id" "${1:-e2e}-save-name.png"
    wait_until '[ -s "$replays/qelo_01.rpy" ]' 600 "a replay saved into slot 1"
    grep -aq 'Name AAAAAAAA' "$replays/qelo_01.rpy" || fail "the replay does not carry the typed name"
    # The frames the replay holds: leaving for the title plays one more.
    saved_frames=$( [ -n "${QELO_HASH_TRACE:-}" ] && wc -l < "$QELO_HASH_TRACE" )
    pause_state 11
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

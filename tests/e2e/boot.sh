#!/usr/bin/env bash
# Boots the real program under a virtual X server: the settings dialog comes
# first and takes Enter, the window opens in each screen mode at its size, a
# second copy refuses to start with its log in a message box, and a close
# request ends it cleanly. Then it loads the demo data to the title, takes a
# screenshot with the snapshot key and checks what was drawn; it starts
# straight into a game at render scales 1 and 2, moves the player and checks
# that the player, the stage's enemies and their bullets are drawn at that
# scale over the playfield, the side panel right of it with a score that
# changes, the loading logo gone; a player left standing in
# the volleys loses lives and grazes; a game saved as a replay plays back
# alike from its file; without its data archive it refuses to start, again
# with its log in a box.
set -euo pipefail

bin=$(realpath "$1")
shots=$(realpath -m "${2:-shots}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export APPDATA="$work/appdata"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$APPDATA" && mkdir -m 700 "$XDG_RUNTIME_DIR"
export LANG=C LC_ALL=C
# Without an X connection SDL quietly runs on its offscreen driver, with no
# window to find: fail at once instead.
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
# SDL's D-Bus helpers keep a little memory to the end; that is not ours.
export ASAN_OPTIONS=detect_leaks=0
# The runs watch long stretches of play: a game with no lives left plays on
# instead of stopping at the game-over menu.
export QELO_PLAY_ON=1

cat > "$work/session.sh" <<'SESSION'
#!/usr/bin/env bash
set -u
bin=$1 work=$2 shots=$3
cfg="$APPDATA/Tavrinelle/qelotr/qelo.cfg"
title='QELO - Quarnix Velum. ver 0.01a'
pid=0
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
    local id="" deadline=$((SECONDS + 150))
    while [ "$SECONDS" -lt "$deadline" ]; do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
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
# Waits until loading has ended: the run log echoed on stderr says when.
wait_loaded() {
    local deadline=$((SECONDS + 150))
    until grep -q '^load time' "$work/err"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "loading never ended"
        kill -0 "$pid" 2>/dev/null || fail "the program ended while loading"
        sleep 0.2
    done
}
shot="$APPDATA/Tavrinelle/qelotr/snapshot/qelo_000.png"
# Presses the snapshot key in window $1 until the screenshot is written;
# keeps a copy as $shots/$2.
snapshot() {
    for _ in $(seq 100); do
        xdotool windowfocus --sync "$1" key Home 2>/dev/null
        sleep 0.3
        [ -s "$shot" ] && break
    done
    [ -s "$shot" ] || fail "no screenshot after the snapshot key"
    sleep 0.5
    mkdir -p "$shots" && cp "$shot" "$shots/$2"
}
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
# The value after a name in a play-trace line.
# (A run-log line ends in a carriage return.)
trace_value() { awk -v name="$2" '{ sub(/\r$/, ""); for (i = 1; i < NF; i++) if ($i == name) print $(i + 1) }' <<< "$1"; }
# Plays the demo stage holding the keys $2... and reads the play trace (one
# run-log line a second) until the check $1 accepts its first and last lines.
traced_play() {
    local check=$1 id deadline=$((SECONDS + 150)) first="" last="" ok=""
    shift
    export QELO_START_SCENE=game QELO_TRACE_PLAY=1 QELO_LOG_STDERR=1
    start
    id=$(wait_window "$title") || exit 1
    wait_loaded
    for key in "$@"; do xdotool windowfocus --sync "$id" keydown "$key" 2>/dev/null; done
    while [ "$SECONDS" -lt "$deadline" ]; do
        first=$(grep -a -m 1 '^play [0-9]*s:' "$work/err")
        # Whole lines only: the last one may still be being written.
        last=$(grep -a '^play [0-9]*s:.*bullets' "$work/err" | tail -n 1)
        if [ -n "$first" ] && [ -n "$last" ] && "$check" "$first" "$last"; then
            ok=1
            break
        fi
        kill -0 "$pid" 2>/dev/null || fail "the program ended during play"
        sleep 1
    done
    for key in "$@"; do xdotool keyup "$key" 2>/dev/null; done
    [ -n "$ok" ] || fail "the trace never showed it: ${first:-no trace} / ${last:-}"
    echo "  first: ${first%$'\r'}"
    echo "  then:  ${last%$'\r'}"
    close
    grep -q '^error' "$work/err" && fail "errors in the run log"
    grep -q 'script error' "$work/err" && fail "script faults in the run log"
    unset QELO_START_SCENE QELO_TRACE_PLAY QELO_LOG_STDERR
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
# Sets one byte of the configuration file.
poke() { printf "\\x$(printf %02x "$2")" | dd of="$cfg" bs=1 seek="$1" conv=notrunc status=none; }

# First start: the default settings ask at every start.
stage="first start"
start
dialog=$(wait_window VRAN) || exit 1
# No window manager runs here: give the dialog the keyboard focus directly.
for _ in $(seq 20); do
    xdotool windowfocus --sync "$dialog" key Return 2>/dev/null
    xdotool search --onlyvisible --name '^VRAN$' > /dev/null 2>&1 || break
    sleep 0.5
done
wait_window "$title" > /dev/null || exit 1

# A second copy refuses: no game window, its log in a box, and it fails. Its
# locale is UTF-8, as a desktop's is, so the box can draw the Japanese text.
stage="second copy"
LC_ALL=C.UTF-8 "$bin" > /dev/null 2> "$work/second.err" &
second=$!
close_log_box "$second" "$work/second.err"
wait "$second" && fail "the second copy started"
grep -q '二つは起動できません' "$work/second.err" || fail "no message from the second copy"
[ "$(xdotool search --onlyvisible --name "^$title\$" | wc -l)" -eq 1 ] || fail "a second window"
stage="first start"
sleep 1
close
[ "$(stat -c %s "$cfg")" -eq 176 ] || fail "no configuration written"

# Each mode opens at its size (no longer asking at start: option bit 7 cleared).
poke 132 0
for case in "3 640 480" "4 960 720" "5 1280 960" "6 1920 1440" "7 2560 1920" "8 2560 2048" "9 2560 2048"; do
    set -- $case
    stage="mode $1"
    poke 120 "$1"
    start
    id=$(wait_window "$title") || exit 1
    sleep 0.5
    geometry=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: //p')
    [ "$geometry" = "$2x$3" ] || fail "mode $1 opened at $geometry, not $2x$3"
    close
done

# Mode 3 loads the demo data to the title, whose main menu shows once the
# loading logo has had its three seconds: screenshots until one shows it.
stage="title"
poke 120 3
export QELO_LOG_STDERR=1
start
id=$(wait_window "$title") || exit 1
wait_loaded
sed -n 's/^\(load time.*\)/  \1/p' "$work/err"
for _ in $(seq 15); do
    sleep 2
    rm -f "$shot"
    snapshot "$id" e2e-title.png
    python3 "$work/pngcheck.py" "$shot" > "$work/check" 2>&1 && break
done
cat "$work/check"
python3 "$work/pngcheck.py" "$shot" > /dev/null || fail "the title screenshot is wrong"
close
grep -q '^error' "$work/err" && fail "errors in the run log"

# Straight into a game on the demo data, in mode 3 (render scale 1) and in
# the default mode 8 (a 1280 x 960 back buffer here, render scale 2): after
# a while of play, holding left, the slow-move key and the shot key, the
# stage script's enemies, their bullets, the player (moved left from the
# middle) and its shots are on the playfield at the render scale.
export QELO_START_SCENE=game
# The laser kinds and the ring spark need only show in one of the
# screenshots of either mode.
: > "$work/lasers"
for mode in 3 8; do
    stage="game in mode $mode"
    poke 120 "$mode"
    rm -f "$shot"
    start
    id=$(wait_window "$title") || exit 1
    wait_loaded
    sleep 2
    xdotool windowfocus --sync "$id" keydown Shift_L keydown Left keydown z 2>/dev/null
    sleep 4
    # The logo goes 180 frames after it came, which the software renderer
    # may take a while to draw in the larger mode, and the enemies come in
    # waves: screenshots are taken until one shows it all.
    checked=0
    for _ in $(seq 15); do
        rm -f "$shot"
        snapshot "$id" "e2e-game-mode$mode.png"
        if python3 "$work/pngcheck.py" "$shot" game > "$work/check" 2>&1; then
            checked=1
            cp "$work/check" "$work/good"
        fi
        grep '^lasers seen:\|^ring spark seen' "$work/check" >> "$work/lasers"
        missing=""
        # The laser enemy's ring spark counts with the lasers.
        for kind in line infinite curve ring; do
            grep -qw "$kind" "$work/lasers" || missing="$missing $kind"
        done
        [ "$checked" -eq 1 ] && [ -z "$missing" ] && break
        sleep 2
    done
    xdotool keyup z keyup Left keyup Shift_L 2>/dev/null
    if [ "$checked" -eq 1 ]; then cat "$work/good"; else cat "$work/check"; fi
    sort -u "$work/lasers"
    [ "$checked" -eq 1 ] || fail "the game screenshot is wrong"
    [ "$mode" -ne 8 ] || [ -z "$missing" ] || fail "no$missing laser or spark in any game screenshot"
    # The camera runs on over the ground: a later screenshot shows it moved.
    cp "$shot" "$work/before.png"
    sleep 1
    rm -f "$shot"
    snapshot "$id" "e2e-game-mode$mode-later.png"
    python3 "$work/pngcheck.py" "$shot" moved "$work/before.png" || fail "the ground did not move"
    # The stage's awards and what the player wins change the panel's score.
    scored=0
    for n in 1 2 3 4 5 6; do
        if python3 "$work/pngcheck.py" "$shot" scored "$work/before.png"; then scored=1; break; fi
        sleep 1
        rm -f "$shot"
        snapshot "$id" "e2e-game-mode$mode-scored.png"
    done
    [ "$scored" -eq 1 ] || fail "the panel's score did not change"
    close
    grep -q '^error' "$work/err" && fail "errors in the run log"
    grep -q 'script error' "$work/err" && fail "script faults in the run log"
done
unset QELO_LOG_STDERR QELO_START_SCENE

stage="still player"
traced_play grazed_and_hit
stage="shooting player"
traced_play shoots_enemies_down z

# A replay: a game played holding left and the shot key is saved when it
# ends; started again on that file with no key pressed, the program plays it
# back: the per-frame hash traces of both runs agree over every recorded
# frame, and a screenshot of the playback shows the player moved left with
# its shots, as recorded.
stage="replay round trip"
poke 120 3
lines() { [ -e "$1" ] && wc -l < "$1" || echo 0; }
export QELO_START_SCENE=game QELO_SAVE_REPLAY=e2e.rpy QELO_HASH_TRACE="$work/recorded.trace" QELO_LOG_STDERR=1
start
id=$(wait_window "$title") || exit 1
wait_loaded
xdotool windowfocus --sync "$id" keydown Left keydown z 2>/dev/null
deadline=$((SECONDS + 300))
until [ "$(lines "$work/recorded.trace")" -ge 2400 ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the recorded game never reached 2400 frames"
    sleep 0.2
done
xdotool keyup z keyup Left 2>/dev/null
close
unset QELO_START_SCENE QELO_SAVE_REPLAY
[ -s "$APPDATA/Tavrinelle/qelotr/replay/e2e.rpy" ] || fail "no replay saved when the game ended"
recorded=$(lines "$work/recorded.trace")
export QELO_PLAY_REPLAY=e2e.rpy QELO_HASH_TRACE="$work/played.trace"
start
id=$(wait_window "$title") || exit 1
wait_loaded
deadline=$((SECONDS + 300))
until [ "$(lines "$work/played.trace")" -ge 300 ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the playback never reached 300 frames"
    sleep 0.2
done
checked=0
for _ in $(seq 15); do
    [ "$(lines "$work/played.trace")" -lt "$recorded" ] || break
    rm -f "$shot"
    snapshot "$id" "e2e-replay.png"
    if python3 "$work/pngcheck.py" "$shot" game > "$work/check" 2>&1; then checked=1; break; fi
    sleep 1
done
cat "$work/check"
[ "$checked" -eq 1 ] || fail "the playback screenshot does not show the recorded play"
deadline=$((SECONDS + 300))
until [ "$(lines "$work/played.trace")" -ge "$recorded" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the playback never reached the recorded $recorded frames"
    sleep 0.2
done
close
unset QELO_PLAY_REPLAY QELO_HASH_TRACE QELO_LOG_STDERR
grep -q '^error' "$work/err" && fail "errors in the run log"
if ! cmp -s <(head -n "$recorded" "$work/recorded.trace") <(head -n "$recorded" "$work/played.trace"); then
    diff <(head -n "$recorded" "$work/recorded.trace") <(head -n "$recorded" "$work/played.trace") | head -n 4 >&2
    fail "the playback went out of step with the recording"
fi
echo "replay: $recorded frames played back alike"

# The stage's boss, in mode 3: shooting through the waves, the dialogue's
# balloon shows and the shot key moves it on (its key waits would hold it
# ten seconds), the boss's card shows its name and bonus, a bomb leaves
# clearly fewer bullets, and the closing dialogue opens the stage clear
# screen with its bonus.
latest_trace() { grep -a '^play [0-9]*s:.*card' "$work/err" | tail -n 1; }
# Waits (at most $2 seconds) until the latest trace line matches $1.
wait_trace() {
    local deadline=$((SECONDS + $2))
    until latest_trace | grep -q -- "$1"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the trace never showed '$1': $(latest_trace)"
        kill -0 "$pid" 2>/dev/null || fail "the program ended during play"
        sleep 0.5
    done
}
stage="boss"
poke 120 3
export QELO_START_SCENE=game QELO_TRACE_PLAY=1 QELO_LOG_STDERR=1
start
id=$(wait_window "$title") || exit 1
wait_loaded
xdotool windowfocus --sync "$id" keydown z 2>/dev/null
wait_trace 'dialogue 1' 150
xdotool keyup z 2>/dev/null
rm -f "$shot"
snapshot "$id" e2e-dialogue.png
python3 "$work/pngcheck.py" "$shot" balloon || fail "no speech balloon"
pressed=$SECONDS
for _ in 1 2 3 4; do xdotool windowfocus --sync "$id" key z 2>/dev/null; sleep 0.7; done
wait_trace 'dialogue 0 card [1-9]' 30
[ $((SECONDS - pressed)) -le 8 ] || fail "the shot key did not move the dialogue on"
rm -f "$shot"
snapshot "$id" e2e-boss-card.png
python3 "$work/pngcheck.py" "$shot" card || fail "no card name or bonus"
# The rings fill the playfield (a miss clears it, so wait for a full one).
wait_trace 'bullets [2-9][0-9][0-9] ' 40
before=$(trace_value "$(latest_trace)" bullets)
bombs=$(trace_value "$(latest_trace)" bombs)
# Held a moment: a slow frame loop may not sample a press and release between
# two of its frames.
xdotool windowfocus --sync "$id" keydown x 2>/dev/null
sleep 0.3
xdotool keyup x 2>/dev/null
# The rings go on filling the field, and the trace counts once a second of
# play: the fewest bullets of the first three seconds the bomb runs are what
# it left.
after=""
last=""
seen=0
bombed=$SECONDS
pictured=0
deadline=$((SECONDS + 30))
while [ "$SECONDS" -lt "$deadline" ] && [ "$seen" -lt 3 ]; do
    line=$(latest_trace)
    if [ "$line" != "$last" ] && [ "$(trace_value "$line" bombs)" -lt "$bombs" ]; then
        last=$line
        seen=$((seen + 1))
        n=$(trace_value "$line" bullets)
        if [ -z "$after" ] || [ "$n" -lt "$after" ]; then after=$n; fi
    fi
    if [ "$pictured" -eq 0 ] && [ $((SECONDS - bombed)) -ge 1 ]; then
        rm -f "$shot"
        snapshot "$id" e2e-boss-bomb.png
        pictured=1
    fi
    sleep 0.3
done
echo "  bullets before the bomb: $before, fewest while it ran: $after"
[ -n "$before" ] && [ -n "$after" ] && [ $((after * 2)) -lt "$before" ] ||
    fail "the bomb left $after of $before bullets"
# Shot down (or out of time), the boss leaves the closing dialogue, whose
# key wait times out; it opens the stage clear screen, which pays at least
# the stage's 100,000 points and shows its result over the playfield.
xdotool windowfocus --sync "$id" keydown z 2>/dev/null
wait_trace 'clear [0-9]' 150
xdotool keyup z 2>/dev/null
bonus=$(trace_value "$(latest_trace)" clear)
echo "  stage clear bonus: $bonus"
[ "$bonus" -ge 100000 ] || fail "a stage clear bonus of $bonus"
rm -f "$shot"
snapshot "$id" e2e-clear.png
python3 "$work/pngcheck.py" "$shot" clear || fail "no stage clear screen"
close
grep -q '^error' "$work/err" && fail "errors in the run log"
grep -q 'script error' "$work/err" && fail "script faults in the run log"
unset QELO_START_SCENE QELO_TRACE_PLAY QELO_LOG_STDERR

# The stones, with side 0's charge and stone-enemy counter preset: a stone
# enemy comes out at once with its notice, and the default main stone's
# attack runs once the shots' items top the charge up.
stage="stones"
export QELO_STONE_PRESET=99999,99999 QELO_START_SCENE=game QELO_TRACE_PLAY=1 QELO_LOG_STDERR=1
start
id=$(wait_window "$title") || exit 1
wait_loaded
xdotool windowfocus --sync "$id" keydown z 2>/dev/null
wait_trace 'stoneEnemy 1' 30
rm -f "$shot"
snapshot "$id" e2e-stone-enemy.png
wait_trace 'attack 1 ' 60
rm -f "$shot"
snapshot "$id" e2e-stone-attack.png
xdotool keyup z 2>/dev/null
echo "stones: $(latest_trace | sed 's/.*\(charge.*\)/\1/')"
close
grep -q '^error' "$work/err" && fail "errors in the run log"
grep -q 'script error' "$work/err" && fail "script faults in the run log"
unset QELO_STONE_PRESET QELO_START_SCENE QELO_TRACE_PLAY QELO_LOG_STDERR

# Without its data archive the program says so in its log box and fails.
stage="no archive"
mv "$(dirname "$bin")/qelotr.dat" "$work/qelotr.dat"
start
close_log_box "$pid" "$work/err"
mv "$work/qelotr.dat" "$(dirname "$bin")/"
wait "$pid" && fail "exit status 0 without the data archive"
pid=0
grep -q 'データファイルが存在しません' "$work/err" || fail "no message for the missing archive"
echo "boot ok"
SESSION
chmod +x "$work/session.sh"

# Reads an 8-bit RGB or RGBA PNG (no palette, no interlace) and checks the
# title screen: 640x480, the main menu's items drawn, the loading mark gone
# and the frame-rate corner left empty (the frame rate is not shown on the
# title); with "game", at
# either render scale, that the demo enemies, their bullets, the player and
# its shots are drawn at that scale on the playfield, the side panel (frame,
# icon rows, score) right of it, and the loading logo has gone.
cat > "$work/pngcheck.py" <<'PNG'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
pos, idat = 8, b""
while pos < len(data):
    size, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + size]
    if kind == b"IHDR":
        width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
    elif kind == b"IDAT":
        idat += body
    pos += 12 + size
assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG layout"
bpp = 3 if colour == 2 else 4
raw, stride = zlib.decompress(idat), width * bpp
rows, prev = [], bytearray(stride)
for y in range(height):
    kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b, c = prev[i], prev[i - bpp] if i >= bpp else 0
        if kind == 1: line[i] = (line[i] + a) & 255
        elif kind == 2: line[i] = (line[i] + b) & 255
        elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line)
    prev = line
pixel = lambda x, y: tuple(rows[y][x * bpp:x * bpp + 3])
scale = width / 640
assert height * 4 == width * 3 and scale in (1, 2), f"size {width}x{height}"
# Logical screen coordinates to the screenshot's.
at = lambda v: int(v * scale)
background = pixel(0, 0)
# The playfield's frame beside the panel, (32, 16) - (416, 464), and the
# stage background's fog colour (0xB4AABE) and ground colours (0x506448,
# 0x786446, each cell darkened a little).
field = lambda x, y: at(32) <= x < at(416) and at(16) <= y < at(464)
near = lambda p, q, d: all(abs(a - b) <= d for a, b in zip(p, q))
fog = (0xB4, 0xAA, 0xBE)
ground = lambda p: 0x30 <= p[0] <= 0x80 and 0x48 <= p[1] <= 0x68 and 0x30 <= p[2] <= 0x4C
if len(sys.argv) > 3 and sys.argv[2] == "moved":
    # Compared with the earlier screenshot, ground pixels in the lower half
    # of the field, where no sprite covers them in either, have changed.
    earlier = __import__("subprocess").run([sys.executable, sys.argv[0], sys.argv[3], "dump"],
                                            capture_output=True, check=True).stdout
    before = [tuple(earlier[i:i + 3]) for i in range(0, len(earlier), 3)]
    same = changed = 0
    for y in range(at(240), at(464)):
        for x in range(at(32), at(416)):
            p, q = pixel(x, y), before[y * width + x]
            if not (ground(p) and ground(q)):
                continue
            same += p == q
            changed += p != q
    assert same + changed >= 2000 * scale * scale, f"little ground to compare ({same + changed})"
    assert changed >= (same + changed) // 5, f"the ground did not move ({changed} of {same + changed} changed)"
    print(f"later screenshot: {changed} of {same + changed} ground pixels changed")
    sys.exit(0)
if len(sys.argv) > 3 and sys.argv[2] == "scored":
    # The panel's score (right-aligned at (620, 64)) differs from the earlier screenshot's.
    earlier = __import__("subprocess").run([sys.executable, sys.argv[0], sys.argv[3], "dump"],
                                            capture_output=True, check=True).stdout
    changed = sum(pixel(x, y) != tuple(earlier[(y * width + x) * 3:(y * width + x) * 3 + 3])
                  for y in range(at(58), at(80)) for x in range(at(470), at(624)))
    print(f"panel score: {changed} pixels changed")
    assert changed >= 10 * scale * scale, "the score did not change"
    sys.exit(0)
if len(sys.argv) > 2 and sys.argv[2] == "clear":
    # The result backdrop (0x28285A over the playfield) with the texts on it.
    backdrop = lambda p: p[2] >= p[0] + 30 and p[0] < 90 and p[1] < 90
    dark = sum(backdrop(pixel(x, y)) for y in range(at(190), at(330), 2) for x in range(at(100), at(348), 2))
    text = sum(min(pixel(x, y)) >= 200 for y in range(at(195), at(335)) for x in range(at(100), at(348)))
    print(f"clear screen: {dark} backdrop samples, {text} text pixels")
    assert dark >= 2000 * scale * scale, f"no result backdrop ({dark})"
    assert text >= 300 * scale * scale, f"no result texts ({text})"
    sys.exit(0)
if len(sys.argv) > 2 and sys.argv[2] == "dump":
    sys.stdout.buffer.write(b"".join(bytes(rows[y][x * bpp:x * bpp + 3]) for y in range(height) for x in range(width)))
    sys.exit(0)
if len(sys.argv) > 2 and sys.argv[2] in ("balloon", "card"):
    # Near-white pixels: the speech balloon's pale picture in the lower left
    # of the playfield, or the card's name and bonus along its top.
    white = lambda p: min(p) >= 225
    x0, y0, x1, y1, need = (40, 260, 300, 360, 1500) if sys.argv[2] == "balloon" else (150, 30, 416, 72, 150)
    count = sum(white(pixel(x, y)) for y in range(at(y0), at(y1)) for x in range(at(x0), at(x1)))
    print(f"{sys.argv[2]}: {count} near-white pixels")
    assert count >= need * scale * scale, f"no {sys.argv[2]} drawn ({count} near-white pixels)"
    sys.exit(0)
if len(sys.argv) > 2 and sys.argv[2] == "game":
    # The demo enemies are red (0xE05070), their bullets green (0x00FF00
    # rims), the first character blue (0x2F7FEF). The playfield is drawn
    # in its frame: what it draws stays inside it. The player starts in the
    # middle of its bottom quarter.
    enemy = lambda p: p[0] > 160 and p[1] < 130 and 50 < p[2] < 160 and p[0] > p[2] + 60
    bullet = lambda p: p[1] > 180 and p[0] < 100 and p[2] < 100
    player = lambda p: p[2] > 200 and p[0] < 90 and 90 < p[1] < 170
    # The player's shots are light blue streaks (0x60C0FF) with white cores.
    shot = lambda p: p[2] > 200 and 60 < p[0] < 200 and p[1] > 170
    # The loading logo's gradient (0x2040A0 to 0xA0E0FF) at (192, 168) - (448, 232).
    logo = lambda p: p[2] >= 150 and p[1] > p[0] + 16 and p[2] > p[1] + 16
    logos = sum(logo(pixel(x, y)) for y in range(at(168), at(232)) for x in range(at(192), at(448)))
    # The side panel right of the playfield draws its own colours.
    panel = lambda x, y: x >= at(420)
    red, green, blue, stray, shots = 0, 0, [], [], 0
    for y in range(height):
        for x in range(width):
            p = pixel(x, y)
            kind = enemy(p) + 2 * bullet(p) + 4 * player(p)
            if (kind or near(p, fog, 24) or ground(p)) and not field(x, y) and not panel(x, y):
                stray.append((x, y))
            red += kind == 1
            green += kind == 2
            if kind == 4 and y > at(300):
                blue.append((x, y))
            if not kind and shot(p) and at(116) <= x <= at(524) and at(4) <= y < at(340):
                shots += 1
    area = scale * scale
    assert not stray, f"{len(stray)} pixels drawn off the playfield, the first at {stray[0]}"
    # The background fills the frame: ground near the camera (the lowest
    # rows, below the fog), fog far off (the top rows).
    def mean(y0, y1):
        ps = [pixel(x, y) for y in range(at(y0), at(y1)) for x in range(at(40), at(408), 2)]
        return tuple(sum(p[i] for p in ps) // len(ps) for i in range(3))
    top, bottom = mean(18, 40), mean(440, 462)
    assert near(top, fog, 40), f"no fog at the top of the field (mean colour {top})"
    assert not near(bottom, fog, 40), f"no ground near the camera (mean colour {bottom})"
    grounds = sum(ground(pixel(x, y)) for y in range(at(400), at(464)) for x in range(at(32), at(416)))
    assert grounds >= 2000 * area, f"no ground at the bottom of the field ({grounds} pixels)"
    # Shots flying through where the logo was share its blues; the logo
    # itself would cover the whole band.
    assert logos < 3000 * area, f"the loading logo still covers the playfield ({logos} pixels)"
    # The stage's start hides the loading mark the title showed; the panel's
    # frame (two tones about 0xD9C48D) lies there now.
    paper = (0xD9, 0xC4, 0x8D)
    mark = sum(pixel(x, y) != background and not near(pixel(x, y), paper, 24)
               for y in range(at(384), at(408)) for x in range(at(472), at(496)))
    assert mark == 0, f"the loading mark stays over play ({mark} pixels)"
    assert red >= 30 * area, f"no enemies on the playfield ({red} enemy pixels)"
    assert green >= 100 * area, f"no bullets on the playfield ({green} bullet pixels)"
    # The laser enemy's lasers: line lasers yellow, infinite ones cyan,
    # curve ones magenta. They are drawn additively over the ground, so a
    # laser pixel is two channels near full and the third well below them.
    def dominant(a, b, c):
        return lambda p: min(p[a], p[b]) >= 200 and p[c] <= min(p[a], p[b]) - 60
    lasers = {"line": dominant(0, 1, 2), "infinite": dominant(1, 2, 0), "curve": dominant(0, 2, 1)}
    # They come and go (and the player's deaths cut them): the kinds seen
    # are reported, and the caller asks for each in one of its screenshots.
    seen_lasers = [name for name, seen in lasers.items()
                   if sum(seen(pixel(x, y)) for y in range(at(16), at(464), 2)
                          for x in range(at(32), at(416), 2)) >= 10]
    print("lasers seen: " + " ".join(seen_lasers))
    # The laser enemy at (224, 64) carries a ring spark of radius 32: its
    # rings are added over whatever lies below, and all of them carry full
    # or nearly full red, which saturates the red of most directions
    # around it (bullets may cover some).
    # Each of 24 sectors of the band 26 to 38 pixels out counts when it holds
    # a lit pixel.
    import math
    sectors = set()
    for y in range(at(64 - 38), at(64 + 39)):
        for x in range(at(224 - 38), at(224 + 39)):
            dx, dy = x / scale - 224, y / scale - 64
            if 26 <= math.hypot(dx, dy) <= 38 and pixel(x, y)[0] >= 0xF0:
                sectors.add(int((math.atan2(dy, dx) + math.pi) / (2 * math.pi) * 24) % 24)
    lit = len(sectors)
    print(f"ring spark: {lit} of 24 directions lit")
    if lit >= 18:
        print("ring spark seen")
    # Volleys aimed at the player may cover most of it.
    assert len(blue) >= 10 * area, f"no player on the playfield ({len(blue)} player pixels)"
    assert shots >= 40 * area, f"no shots above the player ({shots} shot pixels)"
    cx = sum(x for x, _ in blue) / len(blue) / scale
    cy = sum(y for _, y in blue) / len(blue) / scale
    assert cy > 352, f"the player is not low on the playfield (its centre at y {cy:.0f})"
    assert cx < 200, f"the player did not move left (its centre at x {cx:.0f})"
    # The panel: its pale yellow frame, the pink life icons and the light
    # blue bomb icons in their rows, the score's dark blue digits.
    frame = sum(near(pixel(x, y), paper, 24) for y in range(at(20), at(460), 2)
                for x in range(at(420), at(636), 2))
    lives = sum(p[0] > 180 and 110 < p[1] < 180 and p[2] > 150
                for p in (pixel(x, y) for y in range(at(90), at(110)) for x in range(at(420), at(636))))
    bombs = sum(p[0] < 160 and p[1] > 170 and p[2] > 190
                for p in (pixel(x, y) for y in range(at(130), at(150)) for x in range(at(420), at(636))))
    digits = sum(p[2] > p[0] + 50 and p[0] < 80
                 for p in (pixel(x, y) for y in range(at(58), at(80)) for x in range(at(470), at(624))))
    print(f"panel: {frame} frame samples, {lives} life and {bombs} bomb icon pixels,"
          f" {digits} score pixels")
    assert frame >= 8000 * area, f"no panel frame right of the playfield ({frame})"
    assert lives >= 40 * area and bombs >= 40 * area, f"no icon rows ({lives}, {bombs})"
    assert digits >= 30 * area, f"no score on the panel ({digits})"
    print(f"game screenshot at scale {scale:g}: {red} enemy, {green} bullet,"
          f" {len(blue)} player, {shots} shot pixels; the player at ({cx:.0f}, {cy:.0f})")
    sys.exit(0)
assert scale == 1, f"title at {width}x{height}"
# The menu's items are teal (the current one light), centred on x 186 from y 230.
teal = lambda p: p[1] >= p[0] + 24 and p[2] >= p[0] + 24
menu = sum(teal(pixel(x, y)) for y in range(226, 450) for x in range(110, 262))
assert menu >= 300, f"no main menu ({menu} menu pixels)"
mark = sum(pixel(x, y) != background for y in range(384, 408) for x in range(472, 496))
assert mark == 0, f"the loading mark is still drawn ({mark} pixels)"
corner = sum(pixel(x, y) != background for y in range(466, 480) for x in range(584, 640))
assert corner == 0, f"{corner} pixels drawn where the frame rate would be"
print(f"title screenshot: {menu} menu pixels")
PNG

# -noreset: Xvfb resets whenever its last client leaves and drops connections
# made meanwhile; the program closes a first connection of its own just
# before SDL opens one, and each xdotool poll comes and goes.
xvfb-run -a -s "-noreset -screen 0 2560x2048x24" "$work/session.sh" "$bin" "$work" "$shots"

#!/usr/bin/env bash
# Boots the real program under a virtual X server: its window must appear, a
# second copy must refuse to start, and a close request must end it cleanly.
set -euo pipefail

bin=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export APPDATA="$work/appdata"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$APPDATA" && mkdir -m 700 "$XDG_RUNTIME_DIR"
export LANG=C LC_ALL=C
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
# SDL's D-Bus helpers keep a little memory to the end; that is not ours.
export ASAN_OPTIONS=detect_leaks=0

cat > "$work/session.sh" <<'SESSION'
#!/usr/bin/env bash
set -u
bin=$1 work=$2
fail() { echo "FAIL: $*" >&2; kill "$pid" 2>/dev/null; exit 1; }

"$bin" > "$work/first.out" 2> "$work/first.err" &
pid=$!

# The window appears.
for _ in $(seq 200); do
    xwininfo -root -tree 2>/dev/null | grep -q 'QELO - Quarnix Velum' && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended early: $(cat "$work/first.err")"
    sleep 0.1
done
xwininfo -root -tree | grep -q 'QELO - Quarnix Velum' || fail "no window appeared"

# A second copy refuses, opens no window and fails.
if env -u DISPLAY timeout 20 "$bin" > /dev/null 2> "$work/second.err"; then
    fail "the second copy started"
fi
grep -q '二つは起動できません' "$work/second.err" || fail "no message from the second copy"
[ "$(xwininfo -root -tree | grep -c 'QELO - Quarnix Velum')" -eq 1 ] || fail "a second window"

# Still responsive: a close request (as from the window manager) ends it with success.
sleep 1
kill -TERM "$pid"
for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end on a close request"
wait "$pid" || fail "exit status $? after a close request: $(cat "$work/first.err")"
echo "boot ok"
SESSION
chmod +x "$work/session.sh"

xvfb-run -a -s "-screen 0 1280x1024x24" "$work/session.sh" "$bin" "$work"

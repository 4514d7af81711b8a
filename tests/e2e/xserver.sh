#!/usr/bin/env bash
# Runs a command on a virtual X server of its own, so that several run side
# by side: Xvfb picks a free display number itself (-displayfd), DISPLAY
# names it for the command, and the server ends with the command. -noreset:
# Xvfb otherwise resets whenever its last client leaves and drops the
# connections made meanwhile. Answers the command's exit status.
#   tests/e2e/xserver.sh WIDTHxHEIGHTxDEPTH COMMAND [ARGUMENTS...]
set -u
if [ $# -lt 2 ]; then
    echo "usage: $0 WIDTHxHEIGHTxDEPTH COMMAND [ARGUMENTS...]" >&2
    exit 2
fi
screen=$1
shift
dir=$(mktemp -d)
xvfb=0
stop_server() {
    [ "$xvfb" -gt 0 ] && kill "$xvfb" 2> /dev/null && wait "$xvfb" 2> /dev/null
    xvfb=0
    rm -rf "$dir"
}
trap stop_server EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "$screen" 3> "$dir/display" 2> "$dir/log" &
xvfb=$!
# The number comes once the server listens; a slow start on a busy machine
# is given many minutes.
deadline=$((SECONDS + 900))
until grep -q '^[0-9][0-9]*$' "$dir/display" 2> /dev/null; do
    if ! kill -0 "$xvfb" 2> /dev/null || [ "$SECONDS" -ge "$deadline" ]; then
        echo "xserver.sh: Xvfb did not start:" >&2
        cat "$dir/log" >&2
        exit 1
    fi
    sleep 0.1
done
export DISPLAY=":$(head -n 1 "$dir/display")"
"$@"
status=$?
stop_server
exit "$status"

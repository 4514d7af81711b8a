#!/usr/bin/env bash
# Runs a command on a busy machine: CPU-bound busy processes, twice the
# cores, run beside it and are ended by their ids once it ends (also when it
# fails or is interrupted). Answers the command's exit status.
#   scripts/busy.sh COMMAND [ARGUMENTS...]     e.g. scripts/busy.sh ./test.sh
set -u
if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGUMENTS...]" >&2
    exit 2
fi
busy=()
stop_busy() {
    [ "${#busy[@]}" -gt 0 ] || return 0
    kill "${busy[@]}" 2> /dev/null
    wait "${busy[@]}" 2> /dev/null
    busy=()
}
trap stop_busy EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
for _ in $(seq $((2 * $(nproc)))); do
    # A loop of the shell's own: no system calls, all CPU.
    (while :; do :; done) &
    busy+=($!)
done
echo "busy.sh: ${#busy[@]} busy processes beside: $*" >&2
"$@"
status=$?
stop_busy
exit "$status"

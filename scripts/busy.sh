#!/usr/bin/env bash
# Runs a command on a busy machine and answers its exit status; the load is
# ended by its process ids once the command ends (also when it fails or is
# interrupted).
#   scripts/busy.sh [--mode real|cpu|both] COMMAND [ARGUMENTS...]
#   e.g. scripts/busy.sh ./test.sh
# Modes (also BUSY_MODE; real is the default):
#   real  what a CI machine building other projects does: as many loops as
#         cores that compile small C files and run short pipelines (many
#         short processes: process start-up, the page cache, the scheduler),
#         two more X servers each with a GL program drawing on the software
#         renderer (the X server, GL threads), and two processes that
#         allocate, fill and free large blocks (page faults, memory traffic)
#   cpu   shell loops that make no system calls, twice the cores
#   both  the two together
set -u
mode=${BUSY_MODE:-real}
if [ "${1:-}" = "--mode" ]; then
    mode=${2:-}
    shift 2
fi
case $mode in real | cpu | both) ;; *) echo "$0: unknown mode '$mode'" >&2; exit 2 ;; esac
if [ $# -eq 0 ]; then
    echo "usage: $0 [--mode real|cpu|both] COMMAND [ARGUMENTS...]" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
cores=$(nproc)
dir=$(mktemp -d)
busy=()
stop_busy() {
    if [ "${#busy[@]}" -gt 0 ]; then
        # The shell's notes on the jobs it ends are no news.
        exec 2> /dev/null
        # Each load job is a process group of its own: its children go too.
        for p in "${busy[@]}"; do kill -- "-$p" 2> /dev/null || kill "$p" 2> /dev/null; done
        wait "${busy[@]}" 2> /dev/null
        busy=()
    fi
    rm -rf "$dir"
}
trap stop_busy EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# Each load in a process group of its own (job control), so that it is
# ended whole.
set -m
start_load() {
    "$@" &
    busy+=($!)
}

cpu_loops() {
    local n
    for n in $(seq $((2 * cores))); do
        # A loop of the shell's own: no system calls, all CPU.
        start_load bash -c 'while :; do :; done'
    done
}

# Compiles a small C file again and again and runs short pipelines: a build.
churn() {
    local n=$1 src="$dir/unit$1.c"
    {
        echo '#include <stdio.h>'
        echo '#include <string.h>'
        for f in $(seq 40); do
            echo "static int f$f(const char* s, int k) { int h = k; for (size_t i = 0; i < strlen(s); ++i) h = h * 31 + s[i] * $f; return h; }"
        done
        echo 'int main(int argc, char** argv) { int h = 0;'
        for f in $(seq 40); do echo "    h ^= f$f(argv[0], argc + $f);"; done
        echo '    printf("%d\n", h); return 0; }'
    } > "$src"
    while :; do
        cc -O2 -c "$src" -o "$dir/unit$n.o" 2> /dev/null
        for _ in 1 2 3 4; do
            find /usr/include -maxdepth 1 -name '*.h' 2> /dev/null | head -n 50 | xargs -r grep -l include 2> /dev/null | sort | wc -l > /dev/null
            sh -c 'echo busy | tr a-z A-Z | cut -c1-3' > /dev/null
        done
    done
}

# An X server of its own with a GL program drawing on it.
gl_drawing() {
    exec "$here/../tests/e2e/xserver.sh" 1280x1024x24 env LIBGL_ALWAYS_SOFTWARE=1 python3 "$here/busy_gl.py"
}

# Allocates, fills and frees large blocks.
memory_mover() {
    exec python3 -c '
import ctypes
size = 384 << 20
n = 0
while True:
    block = bytearray(size)
    ctypes.memset((ctypes.c_char * size).from_buffer(block), n & 255, size)
    n += 1
    del block
'
}

real_load() {
    local n
    command -v cc > /dev/null || echo "busy.sh: no C compiler: the build loops only run pipelines" >&2
    for n in $(seq "$cores"); do start_load churn "$n"; done
    if command -v Xvfb > /dev/null; then
        for _ in 1 2; do start_load gl_drawing; done
    else
        echo "busy.sh: no Xvfb: no GL load" >&2
    fi
    for _ in 1 2; do start_load memory_mover; done
}

case $mode in
    cpu) cpu_loops ;;
    real) real_load ;;
    both) real_load; cpu_loops ;;
esac
set +m
echo "busy.sh: $mode load, ${#busy[@]} load processes beside: $*" >&2
"$@"
status=$?
stop_busy
exit "$status"

#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need (only
# those that are missing). Runs as root or through sudo.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config ccache git
    libgtest-dev libgmock-dev
    libsdl2-dev libepoxy-dev libfreetype-dev libfontconfig-dev libstb-dev libx11-dev
    fonts-ipafont-gothic fonts-ipafont-mincho
    libgl1-mesa-dri libegl-mesa0 libglx-mesa0
    xvfb xauth x11-utils xdotool python3
    # SDL's X11 message box draws with the X server's core fonts.
    xfonts-base
    clang libclang-rt-14-dev libfuzzer-14-dev libbenchmark-dev zlib1g-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# Another install on this machine (a second suite, the system's own updates)
# may hold the package manager's locks. apt-get waits for dpkg's lock
# itself; a command that finds another lock taken (the package lists', the
# downloads') is run again. Half an hour at most: a cap against a hang.
wait=1800
apt_get() {
    local deadline=$((SECONDS + wait)) log status
    log=$(mktemp)
    while :; do
        status=0
        $sudo env DEBIAN_FRONTEND=noninteractive LC_ALL=C \
            apt-get -o DPkg::Lock::Timeout="$wait" "$@" 2>&1 | tee "$log" || status=$?
        if [ "$status" -eq 0 ] || ! grep -qE 'Could not get lock|Unable to lock' "$log" ||
            [ "$SECONDS" -ge "$deadline" ]; then
            rm -f "$log"
            return "$status"
        fi
        echo "deps.sh: another install holds the package manager's lock; trying again" >&2
        sleep 5
    done
}
apt_get update
apt_get install -y --no-install-recommends "${missing[@]}"

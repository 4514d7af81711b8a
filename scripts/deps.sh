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
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"

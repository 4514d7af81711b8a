#!/usr/bin/env bash
# The default mode (borderless dot by dot) on the desktops whose render
# offsets differ most from the 1920x1080 one the other flows run on: a
# laptop's 1366x768 (render scale 1.5, the picture 203 pixels in), 2560x1440
# and an ultra-wide 3440x1440. On each, the title's own screenshot shows its
# backdrop whole (no black band), and the screen shows that picture centred
# a texel to a pixel with black beside it. Each desktop is an X server of
# its own; the flow runs once per desktop, the first start's settings (the
# dialog answered, then mode 8) kept for the others.
if [ -z "${E2E_DESKTOP:-}" ]; then
    kept=$(mktemp -d)
    trap 'rm -rf "$kept"' EXIT
    for desktop in 1366x768 2560x1440 3440x1440; do
        E2E_DESKTOP=$desktop E2E_SCREEN=${desktop}x24 E2E_DESKTOP_CFG=$kept/qelo.cfg "$0" "$@" ||
            exit 1
    done
    exit 0
fi
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

stage="settings on $E2E_DESKTOP"
if [ -s "$E2E_DESKTOP_CFG" ]; then
    mkdir -p "$(dirname "$cfg")" && cp "$E2E_DESKTOP_CFG" "$cfg"
else
    prepare_config 8
    cp "$cfg" "$E2E_DESKTOP_CFG"
fi
stage="title on $E2E_DESKTOP"
export QELO_LOG_STDERR=1
start_loaded
wait_geometry "$id" "$screen_size" "the window on the $screen_size desktop"
wait_menu
# Two seconds on the title, the wave under way.
wait_frames 120
snapshot "$id" "e2e-desktop-$E2E_DESKTOP.png" ' title 1 ' ||
    wrong_state "e2e-desktop-$E2E_DESKTOP.png" ' title 1 '
python3 "$pngcheck" "$shot" backdrop || fail "the title's backdrop is not whole on $E2E_DESKTOP"
python3 "$(dirname "$0")/screenfit.py" "$shot" "$shots/e2e-desktop-$E2E_DESKTOP-screen.png" \
    --scale 1 || fail "the screen does not show the picture centred on $E2E_DESKTOP"
close
clean_log
echo "desktop $E2E_DESKTOP ok"

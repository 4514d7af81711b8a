#!/usr/bin/env bash
# Boots the real program under a virtual X server: the settings dialog comes
# first and takes Enter, the window opens in each screen mode at its size
# (the full-screen ones showing the whole picture on the screen, the window
# modes' size hints fixing their size), a second
# copy refuses to start with its log in a message box (its Japanese text
# whole in the C locale too), and a close request ends it cleanly. Then it
# loads the demo data to the title and takes a screenshot with the snapshot
# key and checks what was drawn, and resized by another client over the
# screen it shows the whole picture in its shape; its window
# destroyed by another program ends it as a close does; without its data
# archive it refuses to start, again with its log in a box.
source "$(dirname "$0")/lib.sh"
# The largest window, mode 7's, is 2560 x 1920: a desktop that holds it.
E2E_SCREEN=2560x2048x24
e2e_init "$@"

# First start: the default settings ask at every start.
stage="first start"
start
answer_dialog
wait_window "$title" > /dev/null || exit 1

# A second copy refuses: no game window, its log in a box, and it fails. In
# the C locale the flows run in, the box and standard error hold the whole
# Japanese text: the box's picture is the one a UTF-8 locale (a desktop's)
# shows.
for locale in C.UTF-8 C; do
    stage="second copy, $locale"
    LC_ALL=$locale "$bin" > /dev/null 2> "$work/second.err" &
    second=$!
    if [ "$locale" = C ]; then
        close_log_box "$second" "$work/second.err" "$work/box-c.png" "$work/box-utf8.png"
    else
        close_log_box "$second" "$work/second.err" "$work/box-utf8.png"
    fi
    wait "$second" && fail "the second copy started"
    grep -q '二つは起動できません' "$work/second.err" || fail "no whole message from the second copy"
    [ "$(xdotool search --onlyvisible --name "^$title\$" | wc -l)" -eq 1 ] || fail "a second window"
done
mkdir -p "$shots" && cp "$work/box-c.png" "$shots/e2e-log-box.png"
stage="first start"
close
[ "$(stat -c %s "$cfg")" -eq 176 ] || fail "no configuration written"

# Each mode opens at its size (no longer asking at start: option bit 7 cleared).
# The full-screen modes 0 to 2 find no display mode of their size here and no
# window manager to carry out the request: they cover the desktop all the
# same, and the screen shows the title's whole picture fitted into it.
poke 132 0
export QELO_LOG_STDERR=1
desktop=${screen_size/x/ }
for case in "0 $desktop" "1 $desktop" "2 $desktop" "3 640 480" "4 960 720" "5 1280 960" \
            "6 1920 1440" "7 2560 1920" "8 $desktop" "9 $desktop"; do
    set -- $case
    stage="mode $1"
    poke 120 "$1"
    start
    id=$(wait_window "$title") || exit 1
    wait_geometry "$id" "$2x$3" "mode $1's window"
    if [ "$1" -ge 3 ] && [ "$1" -le 7 ]; then
        # A window mode's size hints fix its size: a window manager gives it
        # no other.
        hints=$(xwininfo -size -id "$id")
        grep -q "minimum size: $2 by $3" <<< "$hints" && grep -q "maximum size: $2 by $3" <<< "$hints" ||
            fail "mode $1's window may take other sizes: $hints"
    fi
    if [ "$1" -le 2 ]; then
        wait_loaded
        wait_menu
        snapshot "$id" "e2e-mode$1.png" ' title 1 ' || wrong_state "e2e-mode$1.png" ' title 1 '
        python3 "$(dirname "$0")/screenfit.py" "$shot" "$shots/e2e-mode$1-screen.png" ||
            fail "mode $1 does not show the whole picture on the screen"
    fi
    close
done

# Mode 3 loads the demo data to the title, whose main menu shows once the
# loading logo has had its three seconds: screenshots from when it takes keys
# until one shows it.
stage="title"
poke 120 3
start_loaded
sed -n 's/^\(load time.*\)/  \1/p' "$work/err"
wait_menu
tries=5 want=' title 1 ' snapshot_until e2e-title.png
ok=$?
cat "$work/check"
[ "$ok" -eq 0 ] || fail "the title screenshot is wrong"
# Resized over the whole screen by another client all the same (no window
# manager here holds it to its hints), the window shows the whole picture
# with its shape kept, black beside it, as the full-screen modes do.
stage="window resized"
xdotool windowmove "$id" 0 0 windowsize "$id" ${screen_size/x/ }
wait_geometry "$id" "$screen_size" "the resized window"
wait_frames 10
snapshot "$id" e2e-window-resized.png ' title 1 ' || wrong_state e2e-window-resized.png ' title 1 '
python3 "$(dirname "$0")/screenfit.py" "$shot" "$shots/e2e-window-resized-screen.png" ||
    fail "the resized window does not show the whole picture in its shape"
close
clean_log

# Another program destroying the window (an X client, not a close request)
# ends it as a close does: the exit-time saves are made (the score file
# written anew, the configuration renamed over the old one), exit status 0.
stage="window destroyed"
score="$APPDATA/Tavrinelle/qelotr/scoreqelo.dat"
rm -f "$score"
inode=$(stat -c %i "$cfg")
start_loaded
wait_menu
xdotool windowclose "$id"
deadline=$((SECONDS + 300))
while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end when its window was destroyed"
wait "$pid" || fail "exit status $? after the window was destroyed"
pid=0
[ -s "$score" ] || fail "no score file saved at exit"
[ "$(stat -c %i "$cfg")" != "$inode" ] || fail "the configuration was not saved at exit"
clean_log

# Without its data archive the program says so in its log box and fails: a
# copy of it in a folder of its own (the build's archive stays for the flows
# running beside this one).
stage="no archive"
mkdir "$work/bare"
ln "$bin" "$work/bare/qelo" 2> /dev/null || cp "$bin" "$work/bare/qelo" || fail "cannot copy the program"
bin="$work/bare/qelo"
start
close_log_box "$pid" "$work/err"
wait "$pid" && fail "exit status 0 without the data archive"
pid=0
grep -q 'データファイルが存在しません' "$work/err" || fail "no message for the missing archive"
echo "boot ok"

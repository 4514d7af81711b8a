#!/usr/bin/env bash
# A replay through the menus: a game played holding left and the shot key is
# paused and saved into slot 1 with a typed name; after a restart the
# title's replay list plays it back, with no key pressed: the per-frame hash
# traces of both runs agree over every recorded frame, and a screenshot of
# the playback shows the player moved left with its shots, as recorded.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

lines() { [ -e "$1" ] && wc -l < "$1" || echo 0; }

stage="settings"
prepare_config 3
stage="recording"
export QELO_HASH_TRACE="$work/recorded.trace"
start_game
hold Left z
wait_play 2400 3000
wait_until '[ "$(lines "$work/recorded.trace")" -ge 2400 ]' 60 "2400 hashed frames"
release z Left
save_replay_slot1 e2e-replay
recorded=$saved_frames
# Leaving the slot list returns to the title.
stage="back to the title"
wait_menu
tries=5 want=' title 1 ' snapshot_until e2e-replay-title.png || { cat "$work/check"; fail "no title after saving"; }
close
clean_log

stage="playback"
export QELO_HASH_TRACE="$work/played.trace"
start_loaded
wait_menu
tries=5 want=' title 1 ' snapshot_until e2e-replay-title2.png || fail "no title"
# Replay, the first row (once the list has been read), its stage: the stage
# is confirmed until play begins.
move_to titleCursor 4
title_to 12
move_to titleCursor 0
confirm_to_playback
wait_play 300 1200
checked=0
for _ in $(seq 15); do
    [ "$(lines "$work/played.trace")" -lt "$recorded" ] || break
    snapshot "$id" "e2e-replay.png" ' play [0-9]' || wrong_state e2e-replay.png ' play [0-9]'
    if python3 "$pngcheck" "$shot" game > "$work/check" 2>&1; then checked=1; break; fi
    wait_frames 60
done
cat "$work/check"
[ "$checked" -eq 1 ] || fail "the playback screenshot does not show the recorded play"
wait_until '[ "$(lines "$work/played.trace")" -ge "$recorded" ]' $((recorded + 600)) \
    "the recorded $recorded frames played back"
close
clean_log
if ! cmp -s <(head -n "$recorded" "$work/recorded.trace") <(head -n "$recorded" "$work/played.trace"); then
    diff <(head -n "$recorded" "$work/recorded.trace") <(head -n "$recorded" "$work/played.trace") | head -n 4 >&2
    fail "the playback went out of step with the recording"
fi
echo "replay: $recorded frames played back alike"

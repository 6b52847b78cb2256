#!/bin/bash
# The Windows build under Wine with sound: on SDL's dummy device the song
# clock keeps to real time into scene 2 and Escape then ends the demo with 0;
# a sound device that cannot be opened brings the "FSOUND error" box, and
# the start-up failure ends the program with 1, leaving no window.
# Usage: music_test.sh DEMO_DRIVER_EXE
. "$(dirname "$0")/winesession.sh"
DRIVER=$1
need_file "$DRIVER"
OUT=$(mktemp)
ERR=$(mktemp)
start_wine

name="dummy sound device"
SDL_AUDIODRIVER=dummy wine "$DRIVER" 640 480 0 1 44100 >"$OUT" 2>"$ERR" &
pid=$!
for _ in $(seq 1200); do
    grep -q "^scene 1 " "$OUT" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
read -r _ _ song wall result <<<"$(grep "^scene 1 " "$OUT" | tr -d "\r")"
check "$name" "scene 1 ended" "${result:-none}" "1"
if [ -n "$song" ]; then
    echo "$name: scene 1 ended at song time $song ms, $wall ms of wall time after its first frame"
    # Never ahead of the wall clock by more than the dummy device's buffer
    # rounding (1/18); behind it only as far as a busy machine holds up the
    # sound thread.
    check "$name" "song not ahead of real time" "$((song <= wall + wall / 18 + 50))" 1
    check "$name" "song not behind real time" "$((song * 4 >= wall * 3))" 1
fi
window=$(wait_window Quillory 100)
check "$name" "window" "$([ -n "$window" ] && echo shown)" "shown"
[ -n "$window" ] && keys "$window" Escape
expect_exit "$name" "$pid" 100
check "$name" "last line" "$(tail -n1 "$OUT" | tr -d "\r")" "exit 0"

name="sound device cannot be opened"
SDL_AUDIODRIVER=none-such wine "$DRIVER" 640 480 0 1 44100 >"$OUT" 2>"$ERR" &
pid=$!
box=$(wait_window "FSOUND error" 600)
check "$name" "box shown" "$([ -n "$box" ] && echo yes)" "yes"
[ -n "$box" ] && keys "$box" Return
wait_exit "$pid" 100
check "$name" "exit code" "$EXIT_CODE" "1"
[ "$EXIT_CODE" = running ] && kill "$pid"
check "$name" "window left open" "$(find_window Quillory)" ""
check "$name" "scenes run" "$(grep -c "^scene" "$OUT")" "0"

rm -f "$OUT" "$ERR"
finish

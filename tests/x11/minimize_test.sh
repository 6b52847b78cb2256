#!/bin/bash
# A minimized window restored (Openbox on Xvfb, the music off): the picture
# goes on at the song's current moment. The frame log (QUILLORY_FRAME_LOG)
# gives the wall clock and the song time of every frame; the song must keep
# to the wall clock across the minimized stretch, never frozen, never
# jumping back, and frames must come again after the restore.
# Usage: minimize_test.sh QUILLORY
. "$(dirname "$0")/xsession.sh"
DEMO=$1
LOG=$(mktemp)
start_x
start_wm

export QUILLORY_FRAME_LOG=$LOG
name="minimized 3 s"
if launch /dev/null /dev/null "$DEMO"; then
    pid=$PID
    dialog_do "$DIALOG" key:alt+m
    dialog_do "$DIALOG" key:Return
    window=$(wait_window Quillory 300)
    check "$name" "window" "$([ -n "$window" ] && echo shown)" shown
    sleep 2
    minimized=$(date +%s%3N)
    xdotool windowminimize --sync "$window" 2>/dev/null
    # The window manager marks the window iconic after it is unmapped: on a
    # busy machine that can come a little later.
    for _ in $(seq 50); do
        iconic=$(xprop -id "$window" WM_STATE | grep -c Iconic)
        [ "$iconic" = 1 ] && break
        sleep 0.1
    done
    check "$name" "minimized" "$iconic" 1
    sleep 3
    restored=$(date +%s%3N)
    xdotool windowactivate --sync "$window" 2>/dev/null
    sleep 1
    keys "$window" Escape
    expect_exit "$name" "$pid" 50
    # Song time less wall time, frame by frame: it may only drift by a frame's
    # wait on a busy machine, never by the 3 s spent minimized.
    read -r frames after spread back <<<"$(awk -v r="$restored" '
        NR == 1 { lo = hi = $2 - $1 }
        { d = $2 - $1; if (d < lo) lo = d; if (d > hi) hi = d
          if (NR > 1 && $2 < song) back++; song = $2
          if ($1 > r) after++ }
        END { printf "%d %d %d %d\n", NR, after, hi - lo, back }' "$LOG")"
    echo "$name: $frames frames, $after after the restore; song less wall varied by $spread ms"
    check "$name" "frames after the restore" "$((after > 10))" 1
    check "$name" "song kept to the wall clock" "$((spread < 500))" 1
    check "$name" "song never went back" "$back" 0
    check "$name" "minimized for 3 s" "$(((restored - minimized) >= 3000))" 1
fi
rm -f "$LOG"
finish

#!/bin/bash
# With a window manager (Openbox) on the X server: the close box and
# Alt+F4 cancel the dialog and quit the running demo, and a window larger
# than the desktop is clamped so that its frame fits the desktop.
# Usage: wm_test.sh QUILLORY SETUP_DRIVER
. "$(dirname "$0")/xsession.sh"
DEMO=$1
DRIVER=$2
UNTOUCHED="0 -7 -7 -7 -7 -7"

# frame ID: "X Y WIDTH HEIGHT" of the window with the frame the manager
# put around it.
frame() {
    read -r x y w h <<<"$(geometry "$1")"
    read -r l r t b <<<"$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
    echo $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))
}

# client_size ID: "WIDTH HEIGHT" inside the frame.
client_size() {
    read -r _ _ w h <<<"$(geometry "$1")"
    echo "$w $h"
}

# framed ID: 1 once the manager has put its frame around the window.
framed() {
    xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -c =
}

focus() {
    echo $(($(xdotool getwindowfocus 2>/dev/null)))
}

# end WINDOW HOW: the user's way out: Alt+F4, the close box (at the right
# end of the title bar in Openbox's default theme) or Escape; typed-Escape
# forces no focus: the window must have taken the keyboard by itself.
end() {
    case $2 in
    # Openbox closes the window it holds active, which on a busy machine
    # may not yet be the one just given the input focus: activate it first.
    alt+F4) xdotool windowactivate --sync "$1" 2>/dev/null; keys "$1" "$2" ;;
    Escape) keys "$1" "$2" ;;
    typed-Escape)
        check "$name" "keyboard focus" "$(wait_until 50 "$(($1))" focus)" "$(($1))"
        xdotool key Escape 2>/dev/null ;;
    close-box)
        read -r x y w _ <<<"$(frame "$1")"
        xdotool mousemove --sync $((x + w - 12)) $((y + 10)) click 1 2>/dev/null ;;
    esac
}

start_x
start_wm
OUT=$(mktemp)

for how in alt+F4 close-box; do
    launch "$OUT" /dev/null "$DRIVER" || continue
    check "dialog, $how" "framed" "$(wait_until 30 1 framed "$DIALOG")" "1"
    end "$DIALOG" "$how"
    expect_exit "dialog, $how" "$PID"
    check "dialog, $how" "record" "$(cat "$OUT")" "$UNTOUCHED"
done

# name | dialog actions | client size | frame X Y W H or - | way out
CASES=(
    "default window|key:Return|640 480|-|alt+F4"
    "default window|key:Return|640 480|-|close-box"
    "default window|key:Return|640 480|-|typed-Escape"
    "larger than the desktop|pick:video:8 key:Return|-|0 0 1024 768|Escape"
    "fullscreen, the desktop's mode|pick:video:6 key:alt+f key:Return|1024 768|0 0 1024 768|alt+F4"
)
for entry in "${CASES[@]}"; do
    IFS='|' read -r name actions size expectedFrame how <<<"$entry"
    name="$name, $how"
    launch /dev/null "$OUT" "$DEMO" || continue
    pid=$PID
    for action in $actions; do dialog_do "$DIALOG" "$action"; done
    window=$(wait_window Quillory 300)
    [ "$size" != - ] && check "$name" "client size" "$(wait_until 50 "$size" client_size "$window")" "$size"
    [ "$expectedFrame" != - ] && check "$name" "frame" "$(wait_until 50 "$expectedFrame" frame "$window")" "$expectedFrame"
    start=$(date +%s%N)
    end "$window" "$how"
    expect_exit "$name" "$pid" 30
    echo "$name: ended the demo in $((($(date +%s%N) - start) / 1000000)) ms"
    check "$name" "standard error" "$(cat "$OUT")" ""
done
rm -f "$OUT"
finish

#!/bin/bash
# The demo in a real X server: the choice made in the dialog gives the
# window (size, place, fullscreen, the refused-mode box), and the running
# demo quits on Escape, a close request, SIGTERM or SIGHUP with exit code 0,
# promptly, and removes its window.
# Usage: demo_test.sh QUILLORY X11_CLOSE SHOW_BOX
. "$(dirname "$0")/xsession.sh"
DEMO=$1
X11_CLOSE=$2
SHOW_BOX=$3
OUT=$(mktemp)
ERR=$(mktemp)
# Every frame the demo draws is a line here.
export QUILLORY_FRAME_LOG=$(mktemp)

# box_pixels WINDOW FILE: the window's pixels, raw, with the pointer away
# from it (its button lights up under the pointer).
box_pixels() {
    xdotool mousemove --sync 1 1 2>/dev/null
    import -window "$1" "rgb:$2" 2>/dev/null
}

# The box the demo showed against SDL's own box with the expected text.
check_box_text() {   # check_box_text CASE FILE TEXT [CAPTION]
    caption=${4:-GL32 Error}
    "$SHOW_BOX" "$caption" "$3" &
    ref=$!
    box=$(wait_window "$caption")
    refFile=$(mktemp)
    box_pixels "$box" "$refFile"
    keys "$box" Return
    wait_exit "$ref"
    if cmp -s "$2" "$refFile"; then same=yes; else same=no; fi
    check "$1" "box text is '$3'" "$same" "yes"
    rm -f "$refFile"
}

# name | dialog actions | box text or - | window X Y W H | how it is ended
CASES=(
    "defaults|key:Return|-|192 144 640 480|other-keys escape"
    "close request|key:Return|-|192 144 640 480|close"
    "320x240, music off|pick:video:1 key:alt+m key:Return|-|352 264 320 240|terminate"
    "8kHz|pick:rate:0 key:Return|-|192 144 640 480|close"
    "larger than the desktop|pick:video:8 key:Return|-|0 0 1024 768|escape"
    "fullscreen, the desktop's mode|pick:video:6 key:alt+f key:Return|-|0 0 1024 768|other-keys close"
    "fullscreen, hang-up|pick:video:6 key:alt+f key:Return|-|0 0 1024 768|hangup"
    "fullscreen refused|pick:video:8 key:alt+f key:Return|Can't set 1280x1024x24 video mode.\nWindowed mode will be used.|0 0 1024 768|escape"
    "fullscreen 640x480 refused|key:alt+f key:alt+m key:Return|Can't set 640x480x24 video mode.\nWindowed mode will be used.|192 144 640 480|close"
)

start_x

# Without a display: one line on standard error, a failure code, nothing shown.
env -u DISPLAY "$DEMO" >"$OUT" 2>"$ERR"
code=$?
check "no display" "exit code is not 0" "$([ "$code" != 0 ] && echo yes)" "yes"
check "no display" "standard error" "$(cat "$ERR")" \
    "quillory: cannot show the setup dialog: no display could be opened"
check "no display" "standard output" "$(cat "$OUT")" ""

# Cancel and the close box: exit code 0 and no window ever opens.
for how in click:cancel close; do
    launch "$OUT" "$ERR" "$DEMO" || continue
    pid=$PID
    dialog_do "$DIALOG" "$how"
    seen=
    for _ in $(seq 20); do
        [ -n "$(find_window Quillory)" ] && seen=yes
        sleep 0.1
    done
    expect_exit "$how" "$pid"
    check "$how" "demo window seen" "$seen" ""
    check "$how" "output" "$(cat "$OUT" "$ERR")" ""
done

# Sound start-up failing after the switch to fullscreen: its box comes over
# the fullscreen window, then everything is released and the start-up
# failure's exit code (1) ends the program.
name="sound fails after fullscreen"
SDL_AUDIODRIVER=none-such launch "$OUT" "$ERR" "$DEMO" && {
    for action in pick:video:6 key:alt+f key:Return; do dialog_do "$DIALOG" "$action"; done
    box=$(wait_window "FSOUND error" 300)
    check "$name" "box shown" "$([ -n "$box" ] && echo yes)" "yes"
    check "$name" "window under the box" "$(geometry "$(find_window Quillory)")" "0 0 1024 768"
    keys "$box" Return
    wait_exit "$PID"
    check "$name" "exit code" "$EXIT_CODE" "1"
    check "$name" "window left open" "$(find_window Quillory)" ""
}

for entry in "${CASES[@]}"; do
    IFS='|' read -r name actions boxText expected ending <<<"$entry"
    launch "$OUT" "$ERR" "$DEMO" || continue
    pid=$PID
    for action in $actions; do dialog_do "$DIALOG" "$action"; done

    if [ "$boxText" != - ]; then
        # The box comes before the window and holds the start-up until it
        # is dismissed.
        box=$(wait_window "GL32 Error")
        check "$name" "box shown" "$([ -n "$box" ] && echo yes)" "yes"
        boxFile=$(mktemp)
        box_pixels "$box" "$boxFile"
        check "$name" "window before the box is dismissed" "$(find_window Quillory)" ""
        keys "$box" Return
    fi

    window=$(wait_window Quillory 300)
    check "$name" "window" "$(wait_until 50 "$expected" geometry "$window")" "$expected"
    for end in $ending; do
        case $end in
        other-keys)
            # With no window manager Alt+F4 is only a key to the demo.
            keys "$window" a space Return Tab F1 alt+F4 ctrl+q
            wait_frames "$QUILLORY_FRAME_LOG" 5
            check "$name" "frames drawn after other keys" "$?" "0"
            check "$name" "after other keys" "$(kill -0 "$pid" 2>/dev/null && echo running)" "running" ;;
        escape | close | terminate | hangup)
            start=$(date +%s%N)
            case $end in
            escape) keys "$window" Escape ;;
            close) "$X11_CLOSE" "$window" ;;
            terminate) kill -TERM "$pid" ;;   # as from a terminal or a session ending
            hangup) kill -HUP "$pid" ;;       # the terminal it was started from closed
            esac
            expect_exit "$name, $end" "$pid" 30
            echo "$name: $end ended the demo in $((($(date +%s%N) - start) / 1000000)) ms" ;;
        esac
    done
    check "$name" "window left open" "$(find_window Quillory)" ""
    check "$name" "standard error" "$(cat "$ERR")" ""

    if [ "$boxText" != - ]; then
        check_box_text "$name" "$boxFile" "$(printf '%b' "$boxText")"
        rm -f "$boxFile"
    fi
done
# Window start-up failing: an 8-bit screen has no colour mode for the
# window. The "GL32 error" box says so before any window is made, and the
# start-up failure ends the program with exit code 1 and nothing left on
# the display.
stop_x
start_x 640x480x8
name="8-bit screen"
launch "$OUT" "$ERR" "$DEMO" && {
    dialog_do "$DIALOG" key:Return
    box=$(wait_window "GL32 error" 300)
    check "$name" "box shown" "$([ -n "$box" ] && echo yes)" "yes"
    boxFile=$(mktemp)
    box_pixels "$box" "$boxFile"
    check "$name" "demo window" "$(find_window Quillory)" ""
    keys "$box" Return
    wait_exit "$PID"
    check "$name" "exit code" "$EXIT_CODE" "1"
    check "$name" "windows left" "$(xwininfo -root -children | grep -c '^ *0x')" "0"
    check "$name" "standard error" "$(cat "$ERR")" ""
    check_box_text "$name" "$boxFile" "Your desktop is not set to a high/true color video mode.
For some strange reason we can't set the color depth of a video mode.
Please set another video mode, reboot and try running the program again." "GL32 error"
    rm -f "$boxFile"
}
rm -f "$OUT" "$ERR" "$QUILLORY_FRAME_LOG"
finish

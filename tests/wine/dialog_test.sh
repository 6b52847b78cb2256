#!/bin/bash
# The Windows setup dialog under Wine, on Xvfb with Openbox: its template in
# the program files, the live dialog seen from another Windows program, the
# way on from it in the program itself (Enter opens the demo's window,
# Cancel and the close box end it before any window opens), and the record
# each choice gives (keys, clicks, the close request) in the setup driver.
# The dialog's default has music on: xsession.sh's SDL_AUDIODRIVER=dummy
# reaches the program through Wine's environment, so no sound device is
# needed.
# Usage: dialog_test.sh QUILLORY_EXE SETUP_DRIVER_EXE SETUP_VIEW_EXE X11_CLOSE
. "$(dirname "$0")/winesession.sh"
DEMO=$1
DRIVER=$2
VIEWER=$3
X11_CLOSE=$4
for file in "$DEMO" "$DRIVER" "$VIEWER"; do need_file "$file"; done
OUT=$(mktemp)
ERR=$(mktemp)
VIEW=$(mktemp)

# Dialog 101 as the resource script builds it: "id class style exstyle x,y
# size text", in dialog units, in template order.
TEMPLATE='dialog menu="" class="" 0x80c808c0 0x00000000 0,0 165x151 "Setup" font 8 0 0 "MS Sans Serif"
1001 BUTTON 0x50010001 0x00000000 27,130 50x14 "&Go!"
1002 BUTTON 0x50010000 0x00000000 87,130 50x14 "Cancel"
1003 BUTTON 0x50000007 0x00000000 7,7 151x55 "Video setup"
1009 BUTTON 0x50000007 0x00000000 7,67 151x55 "Audio setup"
1004 COMBOBOX 0x50200003 0x00001000 13,28 139x116 ""
1005 BUTTON 0x50000003 0x00000000 13,48 47x10 "&Fullscreen"
1006 STATIC 0x50020000 0x00000000 13,18 38x8 "Video mode"
1007 COMBOBOX 0x50200003 0x00001000 13,104 139x99 ""
1008 STATIC 0x50020000 0x00000000 13,94 43x8 "Sampling rate"
1010 BUTTON 0x50000003 0x00000000 13,79 49x10 "Play &music"'

# The dialog on the screen, styles left out: the caption set, the boxes
# ticked, the lists filled with one entry selected, the focus on Go!.
LIVE='dialog live 0,0 165x151 "Quillory - Setup" focus=1001
1001 Button 27,130 50x14 "&Go!"
1002 Button 87,130 50x14 "Cancel"
1003 Button 7,7 151x55 "Video setup"
1009 Button 7,67 151x55 "Audio setup"
1004 ComboBox 13,28 139x- "" list=160x120|320x240|400x300|512x384|640x480|800x600|1024x768|1152x864|1280x1024 sel=4
1005 Button 13,48 47x10 "&Fullscreen" check=0
1006 Static 13,18 38x8 "Video mode"
1007 ComboBox 13,104 139x- "" list= 8kHz|22kHz|44kHz sel=2
1008 Static 13,94 43x8 "Sampling rate"
1010 Button 13,79 49x10 "Play &music" check=1'

. "$(dirname "$0")/../x11/dialog_cases.sh"
# Under Wine the window manager's Alt+F4 reaches the dialog as a close.
CASES+=("Alt+F4|key:alt+F4|$UNTOUCHED")

declare -A CONTROL_ID=([go]=1001 [cancel]=1002 [video]=1004 [fullscreen]=1005 [rate]=1007 [music]=1010)

run_driver() { exec wine "$DRIVER"; }
run_demo() { exec wine "$DEMO"; }

# view_dialog CASE [check]: the live dialog into $VIEW, checked against $LIVE
# when asked.
view_dialog() {
    # A viewer that printed nothing at all (not even "no window") did not
    # run: on a busy machine Wine has failed to start one. It runs again.
    for _ in 1 2 3; do
        wine "$VIEWER" window "Quillory - Setup" 2>>"$VIEW.err" | tr -d '\r' >"$VIEW"
        [ -s "$VIEW" ] && break
        sleep 0.5
    done
    [ -s "$VIEW" ] || echo "note: the viewer printed nothing: $(tail -3 "$VIEW.err")"
    [ "$2" = check ] && check "$1" "live dialog" "$(grep -v ^centre "$VIEW" | cut -d" " -f1-2,5-)" "$LIVE"
}

# click_control DIALOG NAME, in place of the X11 one that dialog_do calls:
# a left click on the control's centre, as the last live view found it.
click_control() {
    read -r x y <<<"$(awk -v id="${CONTROL_ID[$2]}" '$1 == "centre" && $2 == id {print $3, $4}' "$VIEW")"
    # No --sync: it waits for a motion that never comes when the pointer is
    # there already, as on a second click of the same control.
    xdotool mousemove "$x" "$y" click 1 2>/dev/null
}

# watch_exit PID [TENTHS]: wait_exit that also sets SEEN when the demo's
# window showed meanwhile.
watch_exit() {
    SEEN=
    EXIT_CODE=running
    for _ in $(seq "${2:-50}"); do
        [ -n "$(find_window Quillory)" ] && SEEN=yes
        wait_exit "$1" 1
        [ "$EXIT_CODE" = running ] || return
    done
}

# wait_focus WINDOW: waits up to 5 s for the window manager to give it the
# focus; prints the window that has it.
wait_focus() {
    for _ in $(seq 50); do
        active=$(printf '0x%x' "$(xdotool getactivewindow 2>/dev/null || echo 0)")
        [ "$active" = "$(printf '0x%x' "$1")" ] && break
        sleep 0.1
    done
    echo "$active"
}

start_wine
start_wm

for exe in "$DEMO" "$DRIVER"; do
    check "template" "dialog 101 of ${exe##*/}" "$(wine "$VIEWER" template "$exe" | tr -d '\r')" "$TEMPLATE"
done

# The program: Escape leaves the dialog as it is (the Enter after it still
# reaches Go!), Go! opens the demo's window, which has the focus, and
# Escape there ends the demo with 0.
name="program, Escape then Enter"
if launch "$OUT" "$ERR" run_demo; then
    pid=$PID
    view_dialog "$name" check
    keys "$DIALOG" Escape Return
    window=$(wait_window Quillory 300)
    check "$name" "demo window" "$([ -n "$window" ] && echo shown)" "shown"
    if [ -n "$window" ]; then
        check "$name" "window size" "$(geometry "$window" | cut -d" " -f3-)" "640 480"
        check "$name" "dialog left" "$(find_window "Quillory - Setup")" ""
        check "$name" "focus" "$(wait_focus "$window")" "$window"
        # The key goes to whichever window has the focus, as a user's would.
        xdotool key Escape 2>/dev/null
    fi
    expect_exit "$name" "$pid" 100
    check "$name" "window left open" "$(find_window Quillory)" ""
    check "$name" "output" "$(cat "$OUT" "$ERR")" ""
fi

# name | action: the program ends with 0 before any window opens.
for entry in "Cancel|click:cancel" "close box|close" "Alt+F4|key:alt+F4"; do
    IFS='|' read -r name action <<<"$entry"
    name="program, $name"
    launch "$OUT" "$ERR" run_demo || continue
    pid=$PID
    [[ $action = click:* ]] && view_dialog "$name"
    dialog_do "$DIALOG" "$action"
    watch_exit "$pid"
    check "$name" "exit code" "$EXIT_CODE" "0"
    check "$name" "demo window" "${SEEN:-none}" "none"
    check "$name" "output" "$(cat "$OUT" "$ERR")" ""
    [ "$EXIT_CODE" = running ] && kill "$pid"
done

# The setup driver: the record each case of the shared table gives.
for entry in "${CASES[@]}"; do
    IFS='|' read -r name actions expected <<<"$entry"
    launch "$OUT" "$ERR" run_driver || continue
    dialog=$DIALOG
    pid=$PID
    if [ "$name" = "defaults with Enter" ]; then
        view_dialog "$name" check
    elif [[ $actions = *click:* || $actions = *pick:* ]]; then
        view_dialog "$name"
    fi
    case_actions "$name" "$dialog" "$actions"
    expect_exit "$name" "$pid" 100
    check "$name" "record" "$(tr -d '\r' <"$OUT")" "$expected"
done

rm -f "$OUT" "$ERR" "$VIEW" "$VIEW.err"
finish

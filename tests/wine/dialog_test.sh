#!/bin/bash
# The Windows setup dialog under Wine, on Xvfb with Openbox: its template in
# the program file, the live dialog seen from another Windows program, and
# the record each choice gives (keys, clicks, the close request).
# Usage: dialog_test.sh SETUP_DRIVER_EXE SETUP_INSPECT_EXE X11_CLOSE
. "$(dirname "$0")/winesession.sh"
DRIVER=$1
INSPECT=$2
X11_CLOSE=$3
for file in "$DRIVER" "$INSPECT"; do need_file "$file"; done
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

# click_control DIALOG NAME, in place of the X11 one that dialog_do calls:
# a left click on the control's centre, as the last live view found it.
click_control() {
    read -r x y <<<"$(awk -v id="${CONTROL_ID[$2]}" '$1 == "centre" && $2 == id {print $3, $4}' "$VIEW")"
    xdotool mousemove --sync "$x" "$y" click 1 2>/dev/null
}

start_wine
# One wineserver for all cases: started afresh for each program, it would
# start Wine's services again every time.
wineserver -p
start_wm

name="template"
check "$name" "dialog 101" "$(wine "$INSPECT" template "$DRIVER" | tr -d '\r')" "$TEMPLATE"

for entry in "${CASES[@]}"; do
    IFS='|' read -r name actions expected <<<"$entry"
    launch "$OUT" "$ERR" run_driver || continue
    dialog=$DIALOG
    pid=$PID
    if [ "$name" = "defaults with Enter" ] || [[ $actions = *click:* ]] || [[ $actions = *pick:* ]]; then
        wine "$INSPECT" window "Quillory - Setup" | tr -d '\r' >"$VIEW"
    fi
    [ "$name" = "defaults with Enter" ] &&
        check "$name" "live dialog" "$(grep -v ^centre "$VIEW" | cut -d" " -f1-2,5-)" "$LIVE"
    for action in $actions; do
        if [ "$action" = still-open ]; then
            sleep 0.5
            check "$name" "dialog after Escape" "$(find_window "Quillory - Setup")" "$dialog"
        else
            dialog_do "$dialog" "$action"
        fi
    done
    expect_exit "$name" "$pid" 100
    check "$name" "record" "$(tr -d '\r' <"$OUT")" "$expected"
done

rm -f "$OUT" "$ERR" "$VIEW"
finish

#!/bin/bash
# The setup dialog under Xvfb: each case drives it with keys, clicks and a
# close request, and compares the result and record that the driver prints.
# Usage: dialog_test.sh SETUP_DRIVER X11_CLOSE
. "$(dirname "$0")/xsession.sh"
DRIVER=$1
X11_CLOSE=$2
UNTOUCHED="0 -7 -7 -7 -7 -7"
OUT=$(mktemp)

# name | actions | what the driver prints
CASES=(
    "defaults with Enter|key:Return|1 640 480 0 1 44100"
    "Go! clicked|click:go|1 640 480 0 1 44100"
    "Go! by its mnemonic|key:alt+g|1 640 480 0 1 44100"
    "Escape does nothing|key:Escape still-open key:Return|1 640 480 0 1 44100"
    "Cancel clicked|click:cancel|$UNTOUCHED"
    "close box|close|$UNTOUCHED"
    "Tab reaches Cancel|key:Tab key:Return|$UNTOUCHED"
    "Shift+Tab reaches Cancel|key:shift+Tab key:Return|$UNTOUCHED"
    "Tab has two stops only|key:Tab key:Tab key:Return|1 640 480 0 1 44100"
    "320x240 fullscreen silent|pick:video:1 click:fullscreen click:music key:Return|1 320 240 1 0 44100"
    "mnemonics tick and untick|key:alt+f key:alt+m key:Return|1 640 480 1 0 44100"
    "largest mode, 8kHz|pick:video:8 pick:rate:0 key:Return|1 1280 1024 0 1 8000"
    "smallest mode, 22kHz|pick:video:0 pick:rate:1 click:go|1 160 120 0 1 22050"
    "box ticked twice|click:fullscreen click:fullscreen click:music click:music key:Return|1 640 480 0 1 44100"
    "changes then Cancel|pick:video:8 pick:rate:0 click:fullscreen click:music click:cancel|$UNTOUCHED"
    "changes then close|pick:video:2 key:alt+f close|$UNTOUCHED"
)

start_x
for entry in "${CASES[@]}"; do
    IFS='|' read -r name actions expected <<<"$entry"
    launch "$OUT" /dev/null "$DRIVER" || continue
    dialog=$DIALOG
    pid=$PID
    # Shown with the template's size, centred on the 1024x768 screen.
    check "$name" "geometry" "$(geometry "$dialog")" "388 261 248 245"
    for action in $actions; do
        if [ "$action" = still-open ]; then
            sleep 0.5
            check "$name" "dialog after Escape" "$(find_window "Quillory - Setup")" "$dialog"
        else
            dialog_do "$dialog" "$action"
        fi
    done
    expect_exit "$name" "$pid"
    check "$name" "record" "$(cat "$OUT")" "$expected"
done
rm -f "$OUT"
finish

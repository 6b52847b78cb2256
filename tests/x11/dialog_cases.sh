# The setup dialog's cases (sourced), the same for every platform's dialog:
# the actions of xsession.sh's dialog_do, plus still-open (the dialog is
# there after a moment), and the line the setup driver prints after them,
# "result width height fullscreen music sampleRate" from a record that
# starts as -7 everywhere.
UNTOUCHED="0 -7 -7 -7 -7 -7"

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

# case_actions NAME DIALOG ACTIONS: one case's actions done on the dialog.
case_actions() {
    for action in $3; do
        if [ "$action" = still-open ]; then
            sleep 0.5
            check "$1" "dialog after Escape" "$(find_window "Quillory - Setup")" "$2"
        else
            dialog_do "$2" "$action"
        fi
    done
}

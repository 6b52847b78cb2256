# Shared by the X11 tests (sourced): a private Xvfb with no window manager,
# waiting for windows, their geometry, keys and clicks through XTEST.

# The only reason to skip: no X server to test in.
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed: skipped"; exit 77; }

unset WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1
XVFB_PID=
WM_PID=
FAILED=0
PASSED=0

stop_x() {
    [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null && wait "$WM_PID" 2>/dev/null
    WM_PID=
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
}

# start_x [SCREEN]: a new server on a free display number.
start_x() {
    numfile=$(mktemp)
    # -noreset: with no window manager the server would reset each time its
    # last client left, and refuse a program that connects meanwhile.
    Xvfb -displayfd 3 -screen 0 "${1:-1024x768x24}" -nolisten tcp -noreset 3>"$numfile" 2>/dev/null &
    XVFB_PID=$!
    trap stop_x EXIT
    for _ in $(seq 100); do
        [ -s "$numfile" ] && break
        sleep 0.1
    done
    [ -s "$numfile" ] || { echo "Xvfb did not start"; exit 1; }
    export DISPLAY=":$(head -n1 "$numfile")"
    rm -f "$numfile"
}

# start_wm: Openbox on the server, as a desktop user would have a window
# manager: title bars with a close box, Alt+F4, frames around windows.
start_wm() {
    openbox >/dev/null 2>&1 &
    WM_PID=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && return 0
        sleep 0.1
    done
    echo "openbox did not start"
    exit 1
}

# find_window NAME: the viewable window titled exactly NAME, if
# any. (xdotool misses titles set only as UTF-8, as SDL's message box does.)
find_window() {
    xwininfo -root -tree 2>/dev/null | grep -F " \"$1\": " | awk '{print $1}' |
        while read -r id; do
            xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && { echo "$id"; break; }
        done
}

# wait_window NAME [TENTHS]: waits for it (10 s by default) and prints its id.
wait_window() {
    for _ in $(seq "${2:-100}"); do
        id=$(find_window "$1")
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# wait_until TENTHS EXPECTED COMMAND...: runs COMMAND every tenth of a
# second until it prints EXPECTED, at most TENTHS times; prints what it
# printed last. Used where the window manager or the program sets something
# in its own time: the test waits for what it expects, then checks it.
wait_until() {
    tenths=$1 want=$2
    shift 2
    for _ in $(seq "$tenths"); do
        got=$("$@")
        [ "$got" = "$want" ] && break
        sleep 0.1
    done
    echo "$got"
}

# wait_frames LOG COUNT [TENTHS]: waits until the demo has drawn COUNT more
# frames into its frame log (QUILLORY_FRAME_LOG) than it holds now (5 s by
# default); 1 when they did not come. A drawn frame comes after the input
# before it was handled.
wait_frames() {
    target=$(($(wc -l <"$1") + $2))
    for _ in $(seq "${3:-50}"); do
        [ "$(wc -l <"$1")" -ge "$target" ] && return 0
        sleep 0.1
    done
    return 1
}

# launch OUT ERR PROGRAM: starts PROGRAM (standard output to OUT, error to
# ERR), waits for its setup dialog and sets PID and DIALOG (empty if none
# came: then it counts as a failure, the program is stopped and the result
# is 1). Xvfb here now and then resets a connection that is opened just
# after another client left (a few in a hundred under load): the program
# starts a moment after the last client, and one that ended saying it
# could not open the display is started once more, with a note.
launch() {
    for attempt in 1 2; do
        sleep 0.3
        "$3" >"$1" 2>"$2" &
        PID=$!
        DIALOG=
        for _ in $(seq 150); do
            DIALOG=$(find_window "Quillory - Setup")
            [ -n "$DIALOG" ] && return 0
            kill -0 "$PID" 2>/dev/null || break
            sleep 0.1
        done
        wait_exit "$PID" 1
        grep -qs -e "^-1 " "$1" && { echo "note: display not opened, started again"; continue; }
        grep -qs -e "no display could be opened" "$2" && { echo "note: display not opened, started again"; continue; }
        break
    done
    FAILED=$((FAILED + 1))
    echo "FAIL: $3 showed no setup dialog"
    kill "$PID" 2>/dev/null
    return 1
}

# geometry ID: "X Y WIDTH HEIGHT" of the window on the screen.
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                            /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

# keys ID KEY...: gives the window the focus, then types through XTEST.
keys() {
    id=$1; shift
    xdotool windowfocus --sync "$id" 2>/dev/null
    xdotool key --delay 80 "$@" 2>/dev/null
}

# click ID X Y: a left click at pixel X, Y of the window.
click() {
    xdotool mousemove --sync --window "$1" "$2" "$3" click 1 2>/dev/null
}

# wait_exit PID [TENTHS]: waits for the process (5 s by default); sets
# EXIT_CODE to its exit code, or "running" when it has not ended; then
# EXIT_TENTHS is about how long it took. Call it in this shell, not in $(...).
wait_exit() {
    EXIT_CODE=running
    EXIT_TENTHS=0
    while [ "$EXIT_TENTHS" -lt "${2:-50}" ]; do
        if ! kill -0 "$1" 2>/dev/null || [ "$(cut -d" " -f3 "/proc/$1/stat" 2>/dev/null)" = Z ]; then
            wait "$1"
            EXIT_CODE=$?
            return
        fi
        sleep 0.1
        EXIT_TENTHS=$((EXIT_TENTHS + 1))
    done
}

# The setup dialog's controls: their centres in dialog units (1.5 pixels
# across, 1.625 down).
declare -A CONTROL=([go]="52 137" [cancel]="112 137" [fullscreen]="36 53" [music]="37 84"
                    [video]="82 35" [rate]="82 111")

click_control() {   # click_control DIALOG NAME
    read -r x y <<<"${CONTROL[$2]}"
    click "$1" $(((x * 6 + 2) / 4)) $(((y * 13 + 4) / 8))
}

# dialog_do DIALOG ACTION: one step of a case table: key:KEY, click:CONTROL,
# pick:LIST:INDEX (open the list, choose entry INDEX) or close (the close
# request of a window manager, sent by the x11_close tool in $X11_CLOSE).
dialog_do() {
    IFS=: read -r verb arg index <<<"$2"
    case $verb in
    key) keys "$1" "$arg" ;;
    click) click_control "$1" "$arg" ;;
    close) "$X11_CLOSE" "$1" ;;
    pick)
        click_control "$1" "$arg"
        sleep 0.4
        downs=()
        for _ in $(seq "$index"); do downs+=(Down); done
        xdotool key --delay 80 Home "${downs[@]}" Return 2>/dev/null
        sleep 0.2 ;;
    *) echo "unknown action $2"; exit 1 ;;
    esac
}

# expect_exit CASE PID [TENTHS]: the process ends in time (5 s by default)
# with exit code 0; one still running is stopped.
expect_exit() {
    wait_exit "$2" "${3:-50}"
    check "$1" "exit code" "$EXIT_CODE" "0"
    [ "$EXIT_CODE" = running ] && kill "$2"
}

check() {   # check CASE WHAT GOT EXPECTED
    if [ "$3" = "$4" ]; then
        PASSED=$((PASSED + 1))
    else
        FAILED=$((FAILED + 1))
        echo "FAIL $1: $2: got '$3', expected '$4'"
    fi
}

finish() {
    echo "$PASSED passed, $FAILED failed"
    [ "$FAILED" = 0 ]
}

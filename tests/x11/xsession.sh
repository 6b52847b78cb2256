# Shared by the X11 tests (sourced): a private Xvfb with no window manager,
# waiting for windows, their geometry, keys and clicks through XTEST.

# The only reason to skip: no X server to test in.
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed: skipped"; exit 77; }

unset WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1
XVFB_PID=
FAILED=0
PASSED=0

stop_x() {
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
}

# start_x [SCREEN]: a new server on a free display number.
start_x() {
    numfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${1:-1024x768x24}" -nolisten tcp 3>"$numfile" 2>/dev/null &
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

# find_window NAME: the visible window whose whole title is NAME, if any.
find_window() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1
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
        if ! kill -0 "$1" 2>/dev/null || [ "$(ps -o stat= -p "$1")" = Z ]; then
            wait "$1"
            EXIT_CODE=$?
            return
        fi
        sleep 0.1
        EXIT_TENTHS=$((EXIT_TENTHS + 1))
    done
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

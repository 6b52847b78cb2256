# Shared by the Wine tests (sourced): the X11 tests' private Xvfb, plus a
# fresh Wine prefix in a temporary directory, removed with its wineserver
# at the end. Windows programs pick SDL's own Windows video driver.
. "$(dirname "${BASH_SOURCE[0]}")/../x11/xsession.sh"
command -v wine >/dev/null 2>&1 || { echo "Wine is not installed: skipped"; exit 77; }
unset SDL_VIDEODRIVER
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX
WINEPREFIX=$(mktemp -d)

stop_wine() {
    exec 9>&-
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    rm -rf "$WINEPREFIX"
    stop_x
}

# start_wine: Xvfb, then the prefix made before any test program runs, by
# the one wineserver that serves every program of the test: one started
# afresh for each program would start Wine's services again every time.
# A command prompt waiting on a pipe until the end keeps Wine's desktop
# process too: started again after each program, it now and then waits
# 10 s for a service and holds the next program's first window as long.
start_wine() {
    start_x
    trap stop_wine EXIT
    wineserver -p
    wineboot -i >/dev/null 2>&1 || { echo "cannot make a Wine prefix"; exit 1; }
    mkfifo "$WINEPREFIX/hold"
    wine cmd <"$WINEPREFIX/hold" >/dev/null 2>&1 &
    exec 9>"$WINEPREFIX/hold"
}

# need_file FILE: a Windows program the test runs; the test is skipped when
# the Windows build has not been made (scripts/test.sh makes it).
need_file() {
    [ -f "$1" ] && return
    echo "$1 is missing (made by scripts/build-windows.sh): skipped"
    exit 77
}

# Shared by the Wine tests (sourced): the X11 tests' private Xvfb, plus a
# fresh Wine prefix in a temporary directory, removed with its wineserver
# at the end. Windows programs pick SDL's own Windows video driver.
. "$(dirname "${BASH_SOURCE[0]}")/../x11/xsession.sh"
command -v wine >/dev/null 2>&1 || { echo "Wine is not installed: skipped"; exit 77; }
unset SDL_VIDEODRIVER
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX
WINEPREFIX=$(mktemp -d)

stop_wine() {
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    rm -rf "$WINEPREFIX"
    stop_x
}

# start_wine: Xvfb, then the prefix made before any test program runs.
start_wine() {
    start_x
    trap stop_wine EXIT
    wineboot -i >/dev/null 2>&1 || { echo "cannot make a Wine prefix"; exit 1; }
}

# need_file FILE: a Windows program the test runs; the test is skipped when
# the Windows build has not been made (scripts/test.sh makes it).
need_file() {
    [ -f "$1" ] && return
    echo "$1 is missing (made by scripts/build-windows.sh): skipped"
    exit 77
}

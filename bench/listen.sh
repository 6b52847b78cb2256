#!/bin/bash
# The listener's benchmark: the real path of the desktop build (the setup
# dialog under Xvfb, Enter, the demo) and of the page (the form, Enter, the
# demo, in headless Chromium, or in Firefox or WebKit under an Xvfb of their
# own: tests/web/engines.mjs), each played into a null sink of a private sound
# server and recorded from its monitor. For every server, load and build one
# row: seconds of sound, dropouts (at least 2 ms of digital silence inside the
# sound; the song has none), frames a second (median of each second), the
# song time of the first sound, and the song clock minus the song heard, the
# heard song found by matching the recording against the capture tool's sound
# track (bench/listen/report.py).
#
# Usage: bench/listen.sh [options]
#   --servers "pulseaudio pipewire"   private servers to play through
#   --loads "0 2 4"                   busy loops beside the demo
#   --builds "desktop page"           desktop, page (Chromium), page-firefox,
#                                     page-webkit, desktop-before (--before),
#                                     page-before (--page-before, in Chromium),
#                                     control, control-firefox, control-webkit
#                                     (the engine playing one oscillator at the
#                                     page's latency, nothing else); a
#                                     build+VAR=VALUE+... runs it with those variables
#   --seconds N                       at most N s a run (default: the whole
#                                     demo quiet, 120 s with two loops, 60 s with four)
#   --native PROGRAM                  the desktop build (build/quillory)
#   --capture PROGRAM                 the capture tool (build/capture/quillory-capture)
#   --before PROGRAM                  a second desktop build, as "desktop-before"
#   --page DIR                        the page (build-web)
#   --page-before DIR                 a second page, as "page-before"
#   --out DIR                         recordings and logs (a new temporary folder)
# The servers run as whoever runs this, on sockets in a folder of their own,
# and are stopped at the end. A desktop run needs QUILLORY_FRAME_LOG support
# in the program (the frame log); the page gets a frame counter injected.
# QUILLORY_LATENCY_HINT gives the page and its control another latencyHint.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
servers="pulseaudio pipewire"
loads="0 2 4"
builds="desktop page"
seconds=
native=$root/build/quillory
capture=$root/build/capture/quillory-capture
before=
page=$root/build-web
page_before=
out=
while [ $# -gt 0 ]; do
    case $1 in
    --servers) servers=$2 ;;
    --loads) loads=$2 ;;
    --builds) builds=$2 ;;
    --seconds) seconds=$2 ;;
    --native) native=$(readlink -f "$2") ;;
    --capture) capture=$(readlink -f "$2") ;;
    --before) before=$(readlink -f "$2") ;;
    --page) page=$(readlink -f "$2") ;;
    --page-before) page_before=$(readlink -f "$2") ;;
    --out) out=$2 ;;
    *) echo "listen.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done
out=${out:-$(mktemp -d /tmp/quillory-listen.XXXXXX)}
mkdir -p "$out"
rate=44100

. "$root/tests/x11/xsession.sh"
. "$here/listen/servers.sh"
unset SDL_AUDIODRIVER

LOOP_PIDS=()
cleanup() {
    [ -n "${PAREC_PID:-}" ] && kill "$PAREC_PID" 2>/dev/null
    stop_loops
    stop_server
    stop_x
}

# How long a run lasts under a load: the whole demo (it ends by itself) when
# quiet, as the goals say otherwise; --seconds caps it.
run_seconds() {
    case $1 in 0) s=330 ;; 2) s=120 ;; *) s=60 ;; esac
    [ -n "$seconds" ] && [ "$seconds" -lt "$s" ] && s=$seconds
    echo "$s"
}

start_loops() {
    for _ in $(seq "$1"); do
        sh -c 'while :; do :; done' &
        LOOP_PIDS+=($!)
    done
}

stop_loops() {
    for p in "${LOOP_PIDS[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
    LOOP_PIDS=()
}

# record RAW TIMES: the sink's monitor until stop_record.
record() {
    rm -f "$out/record.fifo"
    mkfifo "$out/record.fifo"
    python3 "$here/listen/record.py" "$1" "$2" <"$out/record.fifo" &
    RECORD_PID=$!
    parec -d listen.monitor --raw --format=s16le --rate=$rate --channels=2 --latency-msec=20 >"$out/record.fifo" &
    PAREC_PID=$!
    sleep 0.5
}

# The recorder ends with parec's stream.
stop_record() {
    sleep 0.5
    kill "$PAREC_PID" 2>/dev/null
    wait "$PAREC_PID" "$RECORD_PID" 2>/dev/null
    rm -f "$out/record.fifo"
}

# run_desktop PROGRAM NAME SECONDS: the dialog, Enter, the demo until it ends
# or SECONDS pass, then Escape.
run_desktop() {
    QUILLORY_FRAME_LOG=$out/$2.frames launch "$out/$2.out" "$out/$2.err" "$1" || return 1
    local pid=$PID
    keys "$DIALOG" Return
    window=$(wait_window Quillory 300)
    local end=$((SECONDS + $3))
    while [ "$SECONDS" -lt "$end" ] && kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
    [ -n "$window" ] && keys "$window" Escape
    wait_exit "$pid" 100
    [ "$EXIT_CODE" = running ] && { kill "$pid"; wait "$pid"; echo "listen.sh: $2 did not end on Escape" >&2; }
    [ "$EXIT_CODE" = 0 ] || echo "listen.sh: $2 ended with $EXIT_CODE: $(cat "$out/$2.err")" >&2
}

# run_page NAME SECONDS ENGINE [--control]: the page (PAGE_DIR, else --page)
# in that browser engine, or its control.
run_page() {
    node "$here/listen/page.mjs" ${4:-} "$3" "${PAGE_DIR:-$page}" "$2" "$out/$1.frames" >"$out/$1.out" 2>&1 ||
        echo "listen.sh: $1: $(tail -n 3 "$out/$1.out")" >&2
}

# The song's own sound, as the demo plays it: the capture tool's track at 60
# frames a second, and at 47 to tell where a jump the demo takes at a frame
# makes the two differ. A run with the same --out keeps them.
make_tracks() {
    for fps in 60 47; do
        [ -s "$out/track-$fps.wav" ] && continue
        SDL_VIDEODRIVER=offscreen nice "$capture" --size 64x48 --fps $fps --rate $rate --wav "$out/track-$fps.wav" ||
            { echo "listen.sh: the capture tool could not make the sound track" >&2; exit 1; }
    done
}

make_tracks
start_x
trap cleanup EXIT   # after start_x, which sets its own
trap 'exit 130' INT TERM
echo "| server, busy loops, build | load average before | seconds of sound | dropouts (ms in all, longest) | frames a second | song time of the first sound, ms | song clock minus song heard, ms: median (5%..95%), stretches matched |"
echo "|---|---|---|---|---|---|---|"
for server in $servers; do
    start_server "$server" || { stop_server; continue; }
    for load in $loads; do
        start_loops "$load"
        sleep 1
        for build in $builds; do
            name=$server-$load-$build
            loadavg=$(cut -d' ' -f1 /proc/loadavg)
            record "$out/$name.raw" "$out/$name.times"
            IFS=+ read -r -a settings <<<"$build"
            (
                for setting in "${settings[@]:1}"; do export "${setting?}"; done
                case ${settings[0]} in
                desktop) run_desktop "$native" "$name" "$(run_seconds "$load")" ;;
                desktop-before) run_desktop "$before" "$name" "$(run_seconds "$load")" ;;
                page) run_page "$name" "$(run_seconds "$load")" chromium ;;
                page-before) PAGE_DIR=$page_before run_page "$name" "$(run_seconds "$load")" chromium ;;
                page-firefox | page-webkit) run_page "$name" "$(run_seconds "$load")" "${settings[0]#page-}" ;;
                control) run_page "$name" "$(run_seconds "$load")" chromium --control ;;
                control-firefox | control-webkit) run_page "$name" "$(run_seconds "$load")" "${settings[0]#control-}" --control ;;
                *) echo "listen.sh: unknown build $build" >&2 ;;
                esac
            )
            stop_record
            row=$(python3 "$here/listen/report.py" "$out/$name.raw" "$out/$name.times" "$out/$name.frames" \
                $rate "$server, $load, $build" "$out/track-60.wav" "$out/track-47.wav" 2>"$out/$name.dropouts")
            echo "${row/| $server, $load, $build |/| $server, $load, $build | $loadavg |}"
        done
        stop_loops
    done
    stop_server
done
echo "recordings' logs in $out"

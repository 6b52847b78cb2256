#!/bin/bash
# The desktop build's sound device going away mid-song: the demo plays into a
# private sound server (PulseAudio, and PipeWire where installed) that is
# stopped after a few seconds. In one run the server comes back 4 s later and
# the song must be heard from it within 2 s; in the other it never does and the
# demo goes on silently. Either way the picture and the song clock go on with
# wall time, never freezing, jumping or going back, and Escape ends the demo
# with 0.
# Usage: device_fault.sh QUILLORY
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$(dirname "$here")")
. "$root/tests/x11/xsession.sh"
command -v pulseaudio >/dev/null || { echo "pulseaudio is not installed: skipped"; exit 77; }
for tool in xdotool parec pactl dbus-daemon; do
    command -v $tool >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
DEMO=$1
out=$(mktemp -d /tmp/quillory-fault.XXXXXX)
rate=44100
. "$root/bench/listen/servers.sh"
unset SDL_AUDIODRIVER
servers=pulseaudio
if command -v pipewire >/dev/null && command -v wireplumber >/dev/null && command -v pipewire-pulse >/dev/null; then
    servers="pulseaudio pipewire"
else
    echo "note: PipeWire is not installed: only PulseAudio is tested"
fi

cleanup() {
    for f in "$out"/*.parec; do [ -f "$f" ] && stop_record "$(basename "$f" .parec)"; done
    stop_server
    stop_x
}
now_ms() { date +%s%3N; }

# record NAME: the null sink's monitor into NAME.raw, read times in
# NAME.times, from as soon as the sink is there until NAME.stop appears.
record() {
    mkfifo "$out/$1.fifo"
    python3 "$root/bench/listen/record.py" "$out/$1.raw" "$out/$1.times" <"$out/$1.fifo" &
    while [ ! -e "$out/$1.stop" ]; do
        parec -d listen.monitor --raw --format=s16le --rate=$rate --channels=2 --latency-msec=20 2>/dev/null &
        echo $! >"$out/$1.parec"
        wait $!
        sleep 0.02
    done >"$out/$1.fifo"
    wait
}
stop_record() {
    touch "$out/$1.stop"
    kill "$(cat "$out/$1.parec")" 2>/dev/null
}

# run SERVER CASE: CASE is "returns" or "gone".
run() {
    local name=$1-$2
    start_server "$1" || { check "$name" "the server starts" no yes; stop_server; return; }
    QUILLORY_FRAME_LOG=$out/$name.frames launch "$out/$name.out" "$out/$name.err" "$DEMO" || { stop_server; return; }
    local pid=$PID
    keys "$DIALOG" Return
    local window
    window=$(wait_window Quillory 300)
    sleep 6
    local lost
    lost=$(now_ms)
    echo "$lost" >"$out/$name.lost"
    stop_server
    sleep 4
    local back=
    if [ "$2" = returns ]; then
        # When the server takes connections again; the recording starts as
        # soon as its sink is there.
        # The server is back for its clients when its sink is there.
        (
            until pactl list short sinks 2>/dev/null | grep -q listen; do sleep 0.05; done
            now_ms >"$out/$name.back"
        ) &
        local waiter=$!
        record "$name" &
        local recorder=$!
        start_server "$1" || check "$name" "the server starts again" no yes
        wait "$waiter"
        back=$(cat "$out/$name.back")
        sleep 6
        stop_record "$name"
        wait "$recorder"
        rm -f "$out/$name.fifo" "$out/$name.parec"
    else
        sleep 6
    fi
    kill -0 "$pid" 2>/dev/null && [ -n "$window" ] && keys "$window" Escape
    wait_exit "$pid" 100
    [ "$EXIT_CODE" = running ] && kill "$pid"
    check "$name" "Escape ends the demo with" "$EXIT_CODE" 0
    stop_server
    local args=("$out/$name.frames" "$lost")
    [ -n "$back" ] && args+=("$back" "$out/$name.raw" "$out/$name.times")
    echo "$name:"
    python3 "$here/clock_check.py" "${args[@]}"
    check "$name" "the clock and the sound" $? 0
}

start_x
trap cleanup EXIT
for server in $servers; do
    run "$server" returns
    run "$server" gone
done
echo "logs in $out"
finish

#!/bin/bash
# What scheduling the sound path's threads get: for each private server, each
# setting of SDL's thread hints (as environment variables) runs clock_bench
# for a few seconds and prints the scheduling policy, nice level and real-time
# priority of the client's threads and of the server's.
# Usage: bench/listen/threads.sh CLOCK_BENCH [SERVERS]
set -u
here=$(cd "$(dirname "$0")" && pwd)
bench=$(readlink -f "$1")
out=$(mktemp -d /tmp/quillory-threads.XXXXXX)
rate=44100
. "$here/servers.sh"
trap stop_server EXIT

# threads PID: "name policy/nice/rtprio" for each thread of the process.
threads() {
    for t in /proc/"$1"/task/*; do
        local stat rest
        stat=$(cat "$t/stat" 2>/dev/null) || continue
        rest=${stat##*) }
        set -- $rest
        local policy=${39}
        case $policy in 0) policy=other ;; 1) policy=fifo ;; 2) policy=rr ;; 3) policy=batch ;; 5) policy=idle ;; esac
        printf '%s %s/%s/%s, ' "$(cat "$t/comm")" "$policy" "${17}" "${38}"
    done
    echo
}

HINTS=(
    "none|"
    "SDL_THREAD_FORCE_REALTIME_TIME_CRITICAL=1|SDL_THREAD_FORCE_REALTIME_TIME_CRITICAL=1"
    "SDL_THREAD_PRIORITY_POLICY=fifo|SDL_THREAD_PRIORITY_POLICY=fifo"
)
echo "user $(id -un), rtkit: $(dbus-send --system --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner string:org.freedesktop.RealtimeKit1 2>/dev/null | grep -q true && echo yes || echo no)"
for server in ${2:-pulseaudio pipewire}; do
    start_server "$server" || { stop_server; continue; }
    for entry in "${HINTS[@]}"; do
        IFS='|' read -r name setting <<<"$entry"
        env $setting "$bench" 4 >"$out/bench.out" 2>&1 &
        pid=$!
        sleep 2.5
        echo "$server, hints $name: client: $(threads "$pid")"
        wait "$pid"
    done
    for p in "${SERVER_PIDS[@]}"; do echo "$server server $(cat /proc/"$p"/comm): $(threads "$p")"; done
    stop_server
done
rm -rf "$out"

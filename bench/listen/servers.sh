# Private sound servers for the listening benchmarks (sourced): PulseAudio, or
# PipeWire with WirePlumber and its PulseAudio server, each on a runtime
# folder of its own under $out with a session bus of its own, and a null sink
# "listen" as the default output. Clients find it through PULSE_SERVER.
SERVER_PIDS=()

stop_server() {
    for ((i = ${#SERVER_PIDS[@]} - 1; i >= 0; i--)); do
        kill "${SERVER_PIDS[i]}" 2>/dev/null && wait "${SERVER_PIDS[i]}" 2>/dev/null
    done
    SERVER_PIDS=()
}

# wait_socket FILE: up to 10 s for a server's socket.
wait_socket() {
    for _ in $(seq 100); do
        [ -S "$1" ] && return 0
        sleep 0.1
    done
    echo "listen.sh: $1 did not appear" >&2
    return 1
}

# start_server NAME: the server on a runtime folder of its own, a null sink
# "listen" made the default. Its clients find it through PULSE_SERVER.
start_server() {
    run=$out/run-$1
    rm -rf "$run"
    mkdir -p -m 700 "$run" "$run/home"
    export XDG_RUNTIME_DIR=$run HOME=$run/home PULSE_SERVER=unix:$run/pulse/native
    # A session bus, as a desktop has: WirePlumber needs one, and SDL asks
    # rtkit for priority only when it has one.
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$run/bus
    dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" >"$out/dbus.log" 2>&1 &
    SERVER_PIDS+=($!)
    wait_socket "$run/bus" || return 1
    case $1 in
    pulseaudio)
        cat >"$run/listen.pa" <<EOF
load-module module-native-protocol-unix auth-anonymous=1
load-module module-null-sink sink_name=listen rate=$rate
set-default-sink listen
EOF
        pulseaudio -n -F "$run/listen.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
            --log-target=file:"$out/pulseaudio.log" &
        SERVER_PIDS+=($!) ;;
    pipewire)
        pipewire >"$out/pipewire.log" 2>&1 &
        SERVER_PIDS+=($!)
        wait_socket "$run/pipewire-0" || return 1
        wireplumber >"$out/wireplumber.log" 2>&1 &
        SERVER_PIDS+=($!)
        pipewire-pulse >"$out/pipewire-pulse.log" 2>&1 &
        SERVER_PIDS+=($!) ;;
    esac
    wait_socket "$run/pulse/native" || return 1
    if [ "$1" = pipewire ]; then
        pactl load-module module-null-sink sink_name=listen >/dev/null || return 1
        pactl set-default-sink listen
    fi
    sleep 1
}


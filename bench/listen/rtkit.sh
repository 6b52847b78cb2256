#!/bin/bash
# RealtimeKit as a desktop has it, for the listening benchmarks on a machine
# without one: a system message bus of its own (a socket in DIR), polkitd and
# rtkit-daemon on it, and a polkit rule that lets USER have what rtkit gives
# the user of an active desktop session (here no one has a session). Run as
# root; the benchmarks reach it through DBUS_SYSTEM_BUS_ADDRESS, which this
# prints. "stop" ends the three and removes the rule.
# Usage: rtkit.sh start DIR USER | rtkit.sh stop DIR
set -eu
dir=$(mkdir -p "$2" && cd "$2" && pwd)
case $1 in
start)
    cat >"$dir/bus.conf" <<EOF2
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
EOF2
    chmod 755 "$dir"
    dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile >"$dir/bus.log" 2>&1 &
    echo $! >"$dir/bus.pid"
    for _ in $(seq 50); do [ -S "$dir/system_bus_socket" ] && break; sleep 0.1; done
    export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$dir/system_bus_socket
    mkdir -p /etc/polkit-1/rules.d
    rule=/etc/polkit-1/rules.d/49-quillory-listen.rules
    cat >"$rule" <<EOF2
polkit.addRule(function (action, subject) {
    if (action.id.indexOf("org.freedesktop.RealtimeKit1.") == 0 && subject.user == "$3")
        return polkit.Result.YES;
});
EOF2
    echo "$rule" >"$dir/rule"
    /usr/lib/polkit-1/polkitd --no-debug >"$dir/polkitd.log" 2>&1 &
    echo $! >"$dir/polkitd.pid"
    /usr/libexec/rtkit-daemon >/dev/null 2>&1 &
    echo $! >"$dir/rtkit.pid"
    for _ in $(seq 50); do
        dbus-send --system --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner string:org.freedesktop.RealtimeKit1 2>/dev/null | grep -q true && break
        sleep 0.1
    done
    echo "export DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SYSTEM_BUS_ADDRESS" ;;
stop)
    for d in rtkit polkitd bus; do
        [ -f "$dir/$d.pid" ] && { kill "$(cat "$dir/$d.pid")" 2>/dev/null || true; }
        rm -f "$dir/$d.pid"
    done
    [ -f "$dir/rule" ] && rm -f "$(cat "$dir/rule")" "$dir/rule" ;;
esac

#!/bin/bash
# The whole demo under Wine with the music off: the twelve scenes run in the
# order and with the results of the Linux build, the silent song keeps to real
# time to its end, and the program ends by itself with 0. (SDL's dummy sound
# device is no clock for five minutes: it sleeps a buffer's length after each
# render, so on a busy machine the song and the demo slow down with it, 0.94
# to 0.88 of real time here at load 12 to 23, and beside the browser tests far
# enough to outlast the wait below. wine.music runs the sound device.)
# Usage: whole_test.sh DEMO_DRIVER_EXE LINUX_CAPTURE
. "$(dirname "$0")/winesession.sh"
DRIVER=$1
LINUX=$2
need_file "$DRIVER"
DIR=$(mktemp -d)
cd "$DIR" || exit 1
start_wine

# The scenes and their results as the Linux build runs them.
"$LINUX" --size 64x48 --fps 10 --log >linux.log 2>linux.err
check linux "exit code" "$?" 0
expected=$(awk '$1 == "scene" {print $2, $5}' linux.log)

# llvmpipe rasterizes on the drawing thread: the demo draws as fast as it
# can for five minutes, and the other tests keep the second core. With a
# rasterizer thread, Mesa 22.3 may free a finished frame's fence while that
# thread is still unlocking it (the drawing thread reads the fence without
# its lock), a write into freed memory. Scene 11 waits for the rasterizer
# every frame and met it about one run in five under Wine on a busy machine
# ("free(): corrupted unsorted chunks"); with no such thread, none of 50 did.
LP_NUM_THREADS=0 wine "$DRIVER" 320 240 0 0 44100 >out.txt 2>err.txt &
pid=$!
wait_exit "$pid" 6000
check demo "exit code" "$EXIT_CODE" 0
if [ "$EXIT_CODE" = running ]; then
    echo "the demo still ran after 600 s; its last line: $(tail -n1 out.txt | tr -d '\r')"
    kill "$pid"
fi
tr -d '\r' <out.txt >windows.log
check demo "scenes and results as on Linux" "$(awk '$1 == "scene" {print $2, $5}' windows.log)" "$expected"
check demo "last line" "$(tail -n1 windows.log)" "exit 0"
read -r _ _ song wall _ <<<"$(grep '^scene 12 ' windows.log)"
if [ -n "$song" ]; then
    echo "scene 12 ended at song time $song ms, $wall ms of wall time after scene 1's first frame"
    # The silent song runs on the steady clock: never ahead of it, behind it
    # only while a busy machine holds up the pacer (a block, or a frame's wait).
    check demo "song not ahead of real time" "$((song <= wall + 50))" 1
    check demo "song not behind real time" "$((song + 1000 >= wall))" 1
fi
[ -s err.txt ] && { echo "standard error:"; cat err.txt; }
cd / && rm -rf "$DIR"
finish

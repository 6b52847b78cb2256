#!/bin/bash
# The Windows capture tool under Wine against the Linux one: the same scene
# ends in --log, and stills at the same song times, one or more in each of
# the twelve scenes, identical (and, as a plainer figure, a mean absolute
# difference of each channel at most 1.0 of 255). Prints the figures of
# every still.
# Usage: capture_test.sh LINUX_CAPTURE WINDOWS_CAPTURE_EXE
. "$(dirname "$0")/winesession.sh"
LINUX=$1
WINDOWS=$2
need_file "$WINDOWS"
command -v compare >/dev/null || { echo "ImageMagick's compare is missing"; exit 1; }

# Song times (ms) in every scene, some at a fade or a flash.
TIMES=4000,8000,30000,60000,90000,122000,150000,190000,210000,221000,233000,255000,282000,296000
ARGS=(--size 320x240 --fps 20 --log --at "$TIMES")

DIR=$(mktemp -d)
cd "$DIR" || exit 1
start_wine
"$LINUX" "${ARGS[@]}" --out linux >linux.log 2>linux.err
check linux "exit code" "$?" 0
wine "$WINDOWS" "${ARGS[@]}" --out windows >windows.log 2>windows.err
check windows "exit code" "$?" 0
tr -d '\r' <windows.log >windows.txt
check windows "log as on Linux" "$(diff linux.log windows.txt && echo same)" same
[ -s windows.err ] && { echo "windows standard error:"; cat windows.err; }

# channel_diff A B CHANNEL METRIC: the metric in 8-bit steps; nothing when
# the pictures cannot be compared (missing, different sizes).
channel_diff() {
    out=$(compare -channel "$3" -metric "$4" "$1" "$2" null: 2>&1)
    [ $? -le 1 ] && sed -n 's/^[0-9.e+-]* (\([0-9.e+-]*\))$/\1/p' <<<"$out" | awk '{printf "%.3f", $1 * 255}'
}

for t in ${TIMES//,/ }; do
    figures=
    for ch in Red Green Blue; do
        mae=$(channel_diff "linux/$t.png" "windows/$t.png" "$ch" MAE)
        figures+=" $ch $mae"
        check "still $t" "$ch mean difference within 1.0" "$(awk -v d="$mae" 'BEGIN {print (d != "" && d <= 1.0) ? "yes" : d}')" yes
    done
    largest=$(channel_diff "linux/$t.png" "windows/$t.png" All PAE)
    echo "still $t:$figures, largest pixel difference $largest"
    # Both programs draw with the same Mesa on the same machine: any pixel
    # that differs is a fault (a platform choice or a library that computes
    # differently), not rounding.
    check "still $t" "identical" "$largest" "0.000"
done
cd / && rm -rf "$DIR"
finish

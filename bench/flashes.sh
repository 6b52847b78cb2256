#!/bin/sh
# General flashes in every second of the demo, as designed and with reduced
# motion: bench/flashes run both ways side by side, joined into a Markdown
# table for each rule of area (the frame and its quarters; the 4 x 4 cells)
# of ten seconds a row, each cell "designed / reduced" flashes in that second
# (0 when both are), then the most in a second and in any second-long window,
# and the seconds over 3.
# Usage: bench/flashes.sh [BUILD_DIR [flashes options]]   (default build/)
set -e
build=${1:-build}
[ $# -gt 0 ] && shift
tool="$build/bench/flashes"
[ -x "$tool" ] || { echo "no $tool: build with -DBUILD_TESTING=ON" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$tool" "$@" >"$dir/designed" &
designed=$!
"$tool" --reduced-motion "$@" >"$dir/reduced" &
reduced=$!
wait $designed
wait $reduced

for rule in frame cells; do
    [ "$rule" = frame ] && echo "Frame and quarters:" || printf '\n4 x 4 cells:\n'
    echo
    awk -v rule="$rule" '
    FNR == 1 { way++ }
    $1 != rule { next }
    $2 == "second" { count[way, $3] = $4; if ($3 + 1 > seconds) seconds = $3 + 1 }
    $2 == "most" { most[way] = $3 " (second " $5 ")" }
    $2 == "window" { window[way] = $3 " (from " $5 " ms, " $6 ")" }
    function over(w,   s, list) {
        for (s = 0; s < seconds; s++) if (count[w, s] > 3) list = list " " s
        return list == "" ? " none" : list
    }
    END {
        printf "| s |"; for (i = 0; i < 10; i++) printf " +%d |", i; print ""
        printf "|---|"; for (i = 0; i < 10; i++) printf "---|"; print ""
        for (row = 0; row < seconds; row += 10) {
            printf "| %d |", row
            for (s = row; s < row + 10; s++)
                if (s >= seconds) printf " |"
                else if (count[1, s] == 0 && count[2, s] == 0) printf " 0 |"
                else printf " %s / %s |", count[1, s], count[2, s]
            print ""
        }
        print ""
        print "- most in a second: designed " most[1] ", reduced motion " most[2]
        print "- most in any second-long window: designed " window[1] ", reduced motion " window[2]
        print "- seconds over 3: designed" over(1) "; reduced motion" over(2)
    }' "$dir/designed" "$dir/reduced"
done

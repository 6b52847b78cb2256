#!/bin/bash
# The third-party notices of a download name every library its link lines
# name: each library file and -l library on the link command, and each one
# the linker read (the command and the linker's trace are in <output>.linked,
# see cmake/link-trace.sh), each under a section with a copyright text. And a
# library from no Debian package or dependency cache stops the notices being
# made, rather than going out without its notice.
# Usage: notices_test.sh ROOT NOTICES|- LINKED...
#   NOTICES: the notices file to check; - makes them with scripts/notices.py.
#   LINKED: <output>.linked files, or folders searched for them.
# Exit code 77: nothing linked yet (the build has not been made).
ROOT=$1
NOTICES=$2
shift 2
. "$(dirname "$0")/check.sh"

linked=$(find "$@" -name '*.linked' 2>/dev/null | sort)
[ -n "$linked" ] || { echo "no *.linked in $*: build first"; exit 77; }
if [ "$NOTICES" = - ]; then
    NOTICES=$DIR/notices.txt
    # shellcheck disable=SC2086
    python3 "$ROOT/scripts/notices.py" test "$ROOT" $linked >"$NOTICES"
    check "notices.py exit code" "$?" 0
fi

# What the link lines name from outside the project: library files and -l
# names on the command, everything from an absolute path in the trace.
named=$(for f in $linked; do
    sed -n '1s/^link: //p' "$f" | tr -d '"' | tr ' ' '\n' |
        sed -n -e 's/^-l\(.*\)/lib\1.a/p' -e '/^\/.*\.a$/{s|.*/||;p}'
    sed -n '2,$p' "$f" | sed 's/(.*)$//' | grep '^/' | while read -r path; do
        case $(realpath "$path") in "$(realpath "$ROOT")"/*) ;; *) basename "$path" ;; esac
    done
done | sort -u)
echo "$(wc -l <<<"$named") libraries and objects linked from outside the project"
listed=$(sed -n 's/^Linked: //p' "$NOTICES" | tr ' ' '\n' | sort -u)
for lib in $named; do
    # -lNAME may be found as libNAME.dll.a
    alt=${lib%.a}.dll.a
    got=$(grep -Fx -e "$lib" -e "$alt" <<<"$listed" | head -n1)
    check "notices name $lib" "$([ -n "$got" ] && echo "$lib")" "$lib"
done

# Every section holds a copyright text.
awk -v rule="$(printf '=%.0s' {1..78})" '
    $0 == rule { if (++rules % 2 == 0) next; if (name != "") print name, text; getline name; text = 0; next }
    /[Cc]opyright/ { text++ }
    END { if (name != "") print name, text }' "$NOTICES" >"$DIR/sections"
check "sections" "$([ -s "$DIR/sections" ] && echo some)" some
while read -r name version count; do
    check "$name $version: a copyright text" "$([ "$count" -gt 0 ] && echo yes)" yes
done <"$DIR/sections"

# A library from nowhere known: no notices, and a message naming it.
mkdir -p "$DIR/elsewhere"
: >"$DIR/elsewhere/libstray.a"
printf 'link: c++ -o x %s\n%s\n' "$DIR/elsewhere/libstray.a" "$DIR/elsewhere/libstray.a" >"$DIR/x.linked"
err=$(python3 "$ROOT/scripts/notices.py" test "$ROOT" $linked "$DIR/x.linked" 2>&1 >/dev/null)
check "unknown library: exit code" "$?" 1
check "unknown library: message" "$(grep -o 'libstray.a: it has no notice' <<<"$err")" "libstray.a: it has no notice"

finish

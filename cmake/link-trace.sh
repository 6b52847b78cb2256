#!/bin/sh
# Link launcher of the Windows and web builds: runs the link command with the
# linker's --trace and keeps the command ("link: ...") and what the linker
# printed, every object and library read, in <output>.linked in the current
# folder. scripts/notices.py makes a download's third-party notices from them.
out=
prev=
for arg; do
    [ "$prev" = -o ] && out=$(basename "$arg")
    prev=$arg
done
[ -n "$out" ] || exec "$@"
# The command as run, response files (@file) spelt out.
for arg; do
    case $arg in
        @*) [ -f "${arg#@}" ] && printf ' %s' "$(tr '\n' ' ' <"${arg#@}")" ;;
        *) printf ' %s' "$arg" ;;
    esac
done | sed 's/^ /link: /; $a\' >"$out.linked.tmp"
"$@" -Wl,--trace >>"$out.linked.tmp" || { status=$?; cat "$out.linked.tmp"; rm -f "$out.linked.tmp"; exit $status; }
mv "$out.linked.tmp" "$out.linked"

#!/bin/bash
# Makes the downloads twice, each with scripts/release.sh in a clean clone of
# the last commit, the clones at different paths, and compares them byte for
# byte. Where two differ, Debian's diffoscope shows how (when it is
# installed). The two builds overlap, to halve the wait on a shared machine,
# the second started some minutes after the first so that their clocks differ
# (QUILLORY_REPRO_DELAY seconds, default 300). Two full release builds: on
# two cores most of an hour. The dependency caches are shared, so they are
# built once.
# Usage: check-reproducible.sh [FOLDER]   the clones and diffoscope's reports
#                                         go there (default: a new scratch folder)
# Exit code: 0 when every download is the same in both, 1 otherwise.
set -e
cd "$(dirname "$0")/.."
commit=$(git rev-parse HEAD)
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
    echo "uncommitted changes are left out: the clones are of $commit" >&2
work=${1:-$(mktemp -d)}
mkdir -p "$work"
# Compiled for real both times: a compiler cache could hand the second build
# the first one's objects.
export CCACHE_DISABLE=1

build() {   # build CLONE
    rm -rf "$1"
    git clone -q --no-hardlinks "$PWD" "$1"
    git -C "$1" checkout -q "$commit"
    echo "building $1 (log: $1.log)"
    "$1/scripts/release.sh" >"$1.log" 2>&1 || { tail -n 30 "$1.log"; echo "the release build in $1 failed" >&2; exit 1; }
}
build "$work/one" &
first=$!
sleep "${QUILLORY_REPRO_DELAY:-300}"
build "$work/the-second-clone" || { wait $first; exit 1; }
wait $first || exit 1

different=0
for f in $(cd "$work/one/dist" && ls); do
    if cmp -s "$work/one/dist/$f" "$work/the-second-clone/dist/$f"; then
        echo "identical: $f ($(sha256sum <"$work/one/dist/$f" | cut -c1-16))"
    else
        different=1
        echo "DIFFERENT: $f"
        if command -v diffoscope >/dev/null; then
            diffoscope --text "$work/$f.diffoscope.txt" "$work/one/dist/$f" "$work/the-second-clone/dist/$f" >/dev/null || true
            head -n 60 "$work/$f.diffoscope.txt"
            echo "(all of it: $work/$f.diffoscope.txt)"
        fi
    fi
done
exit $different

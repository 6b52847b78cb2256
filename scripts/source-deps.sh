# Builds Debian source packages once per version into a cache, for the cross
# builds; sourced by mingw-deps.sh and web-deps.sh. The caller sets $cache and
# $target and defines build_<package> SOURCE PREFIX.

# Source versions apt knows, newest first.
versions() {
    apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -u | sort -rV
}

# Prints the cache directory of a package, building the newest version apt can fetch
# when no known version is cached yet.
dep() {
    pkg=$1
    for v in $(versions "$pkg"); do
        [ -f "$cache/$pkg-$v/.done" ] && { echo "$cache/$pkg-$v"; return; }
    done
    work=$(mktemp -d)
    for v in $(versions "$pkg"); do
        if (cd "$work" && apt-get source -qq "$pkg=$v") >&2 2>/dev/null; then
            prefix=$cache/$pkg-$v
            rm -rf "$prefix"
            src=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n1)
            echo "building $pkg $v for $target into $prefix" >&2
            ("build_$(echo "$pkg" | tr . _)" "$src" "$prefix") >&2
            touch "$prefix/.done"
            rm -rf "$work"
            echo "$prefix"
            return
        fi
        rm -rf "${work:?}"/*
    done
    rm -rf "$work"
    echo "cannot fetch the source package $pkg (is there a deb-src entry? run scripts/setup.sh)" >&2
    exit 1
}

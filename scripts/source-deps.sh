# Builds Debian source packages once per version into a cache, for the cross
# builds; sourced by mingw-deps.sh and web-deps.sh. The caller sets $cache and
# $target and defines build_<package> SOURCE PREFIX.

# The .cpp files of a libtool target in Makefile.am, its $(MPT_FILES_*) lists expanded.
target_sources() {
    awk -v target="$1" '$2 == "+=" { list[$1] = list[$1] " " $3 }
        END {
            n = split(list[target], item, " ")
            for (i = 1; i <= n; i++) {
                if (item[i] ~ /^\$\(/) {
                    m = split(list[substr(item[i], 3, length(item[i]) - 3)], file, " ")
                    for (j = 1; j <= m; j++) if (file[j] ~ /\.cpp$/) print file[j]
                } else if (item[i] ~ /\.cpp$/) print item[i]
            }
        }' Makefile.am
}

# libopenmpt's library alone (no zlib, mpg123, ogg or vorbis), run in its
# source folder: PREFIX ARCHIVER COMPILER [FLAG...]. Its sources (the list in
# Makefile.am) are compiled as two "unity" translation units side by side:
# configure and make, one compiler run a file, take many times as long.
libopenmpt_unity() {
    prefix=$1 archiver=$2
    shift 2
    # A unity unit may include a header twice; a few have no include guard.
    for h in $(grep -L 'pragma once' $(find common soundlib sounddsp -name '*.h')); do
        sed -i '1i #pragma once' "$h"
    done
    # The version defines configure would pass.
    sed -n 's/^AC_DEFINE(\[\(MPT_[A-Z]*\)\], \[\(.*\)\], \[.*\])$/#define \1 \2/p' \
        configure.ac > unity_version.h
    # Each source, largest first, goes into the unit with the fewest bytes so far.
    target_sources libopenmpt_la_SOURCES | xargs wc -c | grep -v ' total$' | sort -rn |
        awk '{ k = size[1] < size[0]; size[k] += $1
               print "#include \"" $2 "\"" > ("unity" k ".cpp") }'
    sed -i '1i #include "unity_version.h"' unity0.cpp unity1.cpp
    printf '%s\n' unity0.cpp unity1.cpp | xargs -P2 -I{} "$@" -c {} -o {}.o -O2 -std=c++17 \
        -fvisibility=hidden -DLIBOPENMPT_BUILD -I. -Isrc -Icommon -Ibuild/svn_version -w -ffile-prefix-map="$PWD"=.
    mkdir -p "$prefix/lib/pkgconfig" "$prefix/include/libopenmpt"
    "$archiver" rcs "$prefix/lib/libopenmpt.a" unity0.cpp.o unity1.cpp.o
    sed -n 's/^nobase_include_HEADERS += \(libopenmpt\/.*\.hp*\)$/\1/p' Makefile.am |
        xargs -I{} cp {} "$prefix/include/libopenmpt/"
    version=$(sed -n 's/^AC_INIT(\[[^]]*\], \[\([^]]*\)\].*/\1/p' configure.ac)
    sed -e "s|@prefix@|$prefix|; s|@exec_prefix@|\${prefix}|; s|@includedir@|\${prefix}/include|" \
        -e "s|@libdir@|\${prefix}/lib|; s|@VERSION@|$version|; s|@LIBOPENMPT_[A-Z_]*@||" \
        libopenmpt/libopenmpt.pc.in > "$prefix/lib/pkgconfig/libopenmpt.pc"
}

# Source versions apt knows, newest first.
versions() {
    apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -u | sort -rV
}

# The package's debian/copyright beside its build, with its name and version,
# for the notices of the downloads it is linked into: SOURCE PREFIX PACKAGE VERSION.
keep_copyright() {
    cp "$1/debian/copyright" "$2/copyright"
    echo "$3 $4" >"$2/source"
}

# Fetches the copyright file of a version built before the cache kept it.
fetch_copyright() {
    work=$(mktemp -d)
    (cd "$work" && apt-get source -qq "$1=$2") >&2 2>/dev/null ||
        { rm -rf "$work"; echo "cannot fetch the source package $1 $2 for its copyright file" >&2; exit 1; }
    keep_copyright "$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n1)" "$cache/$1-$2" "$1" "$2"
    rm -rf "$work"
}

# Prints the cache directory of a package, building the newest version apt can fetch
# when no known version is cached yet.
dep() {
    pkg=$1
    for v in $(versions "$pkg"); do
        if [ -f "$cache/$pkg-$v/.done" ]; then
            [ -f "$cache/$pkg-$v/copyright" ] || fetch_copyright "$pkg" "$v"
            echo "$cache/$pkg-$v"
            return
        fi
    done
    work=$(mktemp -d)
    for v in $(versions "$pkg"); do
        if (cd "$work" && apt-get source -qq "$pkg=$v") >&2 2>/dev/null; then
            prefix=$cache/$pkg-$v
            rm -rf "$prefix"
            src=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n1)
            echo "building $pkg $v for $target into $prefix" >&2
            ("build_$(echo "$pkg" | tr . _)" "$src" "$prefix") >&2
            keep_copyright "$src" "$prefix" "$pkg" "$v"
            touch "$prefix/.done"
            rm -rf "$work"
            echo "$prefix"
            return
        fi
        rm -rf "${work:?}"/*
    done
    rm -rf "$work"
    echo "cannot fetch the source package $pkg (is there a deb-src entry? run scripts/setup.sh --tests)" >&2
    exit 1
}

#!/bin/sh
# Builds libopenmpt for the web (emscripten) as a static library from Debian's source
# package into a cache directory named by its version, and prints that directory for
# CMAKE_PREFIX_PATH (lib/libopenmpt.a, include/libopenmpt/, lib/pkgconfig/libopenmpt.pc).
# A cached version is not rebuilt.
#
# Only the library, without zlib, mpg123, ogg or vorbis. Its sources (the list in
# Makefile.am) are compiled straight with em++ as two "unity" translation units side by
# side: configure and make took half an hour on two cores, this takes half a minute.
# libopenmpt reports errors (a bad module, say) as C++ exceptions that its C API catches,
# so it is built with -fexceptions, and a program linking it needs
# -sDISABLE_EXCEPTION_CATCHING=0 (in the .pc file's Libs), or such errors abort.
set -e
cache=${QUILLORY_WEB_CACHE:-/var/cache/quillory-web}
mkdir -p "$cache" 2>/dev/null && [ -w "$cache" ] || cache=${XDG_CACHE_HOME:-$HOME/.cache}/quillory-web
mkdir -p "$cache"
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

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

build_libopenmpt() {
    cd "$1"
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
    printf '%s\n' unity0.cpp unity1.cpp | xargs -P2 -I{} em++ -c {} -o {}.o -O2 -fexceptions \
        -std=c++17 -fvisibility=hidden -DLIBOPENMPT_BUILD -I. -Isrc -Icommon -Ibuild/svn_version -w
    mkdir -p "$2/lib/pkgconfig" "$2/include/libopenmpt"
    emar rcs "$2/lib/libopenmpt.a" unity0.cpp.o unity1.cpp.o
    sed -n 's/^nobase_include_HEADERS += \(libopenmpt\/.*\.hp*\)$/\1/p' Makefile.am |
        xargs -I{} cp {} "$2/include/libopenmpt/"
    version=$(sed -n 's/^AC_INIT(\[[^]]*\], \[\([^]]*\)\].*/\1/p' configure.ac)
    sed -e "s|@prefix@|$2|; s|@exec_prefix@|\${prefix}|; s|@includedir@|\${prefix}/include|" \
        -e "s|@libdir@|\${prefix}/lib|; s|@VERSION@|$version|; s|@LIBOPENMPT_[A-Z_]*@||" \
        -e "s|^Libs: .*|& -sDISABLE_EXCEPTION_CATCHING=0|" \
        libopenmpt/libopenmpt.pc.in > "$2/lib/pkgconfig/libopenmpt.pc"
    check "$2"
}

# Links a program with the whole library (a source missing from the list leaves a symbol
# undefined) and runs it with node: junk must come back as an error, not an abort.
check() {
    cat > check.c <<'EOF'
#include <libopenmpt/libopenmpt.h>
int main(void)
{
    static const char junk[1024] = "Extended Module: junk";
    int error = 0;
    openmpt_module* m = openmpt_module_create_from_memory2(junk, sizeof junk, openmpt_log_func_silent, 0,
                                                           openmpt_error_func_store, 0, &error, 0, 0);
    return m == 0 && error != OPENMPT_ERROR_OK ? 0 : 1;
}
EOF
    emcc check.c -o check.js -I"$1/include" -Wl,--whole-archive "$1/lib/libopenmpt.a" \
        -Wl,--no-whole-archive -sDISABLE_EXCEPTION_CATCHING=0 -sWASM_ASYNC_COMPILATION=0
    node check.js || { echo "libopenmpt for the web fails its check" >&2; exit 1; }
}

target="the web"
. "$(dirname "$0")/source-deps.sh"

# One builder at a time per cache.
exec 9>"$cache/.lock"
flock 9
dep libopenmpt

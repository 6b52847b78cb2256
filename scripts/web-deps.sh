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

build_libopenmpt() {
    cd "$1"
    libopenmpt_unity "$2" emar em++ -fexceptions
    sed -i "s|^Libs: .*|& -sDISABLE_EXCEPTION_CATCHING=0|" "$2/lib/pkgconfig/libopenmpt.pc"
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

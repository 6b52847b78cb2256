#!/bin/sh
# Cross-builds SDL2, libopenmpt and libpng for 64-bit Windows as static libraries from
# Debian's source packages, each into a cache directory named by its version, and prints
# those directories (one a line) for CMAKE_PREFIX_PATH. A cached version is not rebuilt.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$root/cmake/mingw-w64-x86_64.cmake
host=x86_64-w64-mingw32
cache=${QUILLORY_MINGW_CACHE:-/var/cache/quillory-mingw}
mkdir -p "$cache" 2>/dev/null && [ -w "$cache" ] || cache=${XDG_CACHE_HOME:-$HOME/.cache}/quillory-mingw
mkdir -p "$cache"
jobs=$(nproc)

# cmake_dep SOURCE PREFIX OPTION...: a CMake project built and installed.
cmake_dep() {
    src=$1 prefix=$2
    shift 2
    # The scratch folder's name stays out of the library.
    cmake -S "$src" -B "$src/_build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_FLAGS="-ffile-prefix-map=$src=." "$@"
    cmake --build "$src/_build" -j"$jobs"
    cmake --install "$src/_build"
}

build_libsdl2() {
    cmake_dep "$1" "$2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_STATIC_PIC=OFF
}

build_libopenmpt() {
    cd "$1"
    libopenmpt_unity "$2" $host-ar $host-g++-posix -mthreads
}

build_libpng1_6() {
    cmake_dep "$1" "$2" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
}

target=Windows
. "$(dirname "$0")/source-deps.sh"

# One builder at a time per cache.
exec 9>"$cache/.lock"
flock 9
dep libsdl2
dep libopenmpt
dep libpng1.6

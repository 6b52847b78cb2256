#!/bin/sh
# Installs the Debian or Ubuntu packages needed to build and run Quillory and
# its capture tool (a compiler, CMake, SDL2, libopenmpt, GTK3, OpenGL and GLU,
# and what the picture generator draws with). Sound plays through whatever
# sound server the desktop runs; none is installed.
#
# With --tests, also everything the test suite uses: GoogleTest and Google
# Benchmark, Xvfb and xdotool, ffmpeg, the Windows cross compilers and Wine,
# emscripten and three browsers, private sound servers, packaging checks,
# and the browser tests' Node packages.
set -e
case "$1" in
    '') tests= ;;
    --tests) tests=1 ;;
    *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac
[ "$(id -u)" = 0 ] || exec sudo "$0" "$@"
export DEBIAN_FRONTEND=noninteractive

if [ -z "$tests" ]; then
    apt-get update
    apt-get install -y --no-install-recommends \
        g++ cmake make pkg-config \
        libsdl2-dev libopenmpt-dev libgtk-3-dev \
        libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri \
        libfreetype-dev fonts-dejavu-core libpng-dev
    exit 0
fi

# Source packages (SDL2, libopenmpt, libpng for the Windows build): add deb-src entries
# copied from the machine's own Debian binary sources, unless there are some already.
if ! grep -qs '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources \
    && ! grep -qs '^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/*.list; then
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && awk -v RS= '/debian-archive-keyring/ {
            sub(/Types:[^\n]*/, "Types: deb-src"); printf "%s\n\n", $0 }' "$f"
    done > /tmp/quillory-src.sources
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] && sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' "$f"
    done > /tmp/quillory-src.list
    for f in /tmp/quillory-src.*; do
        if [ -s "$f" ]; then mv "$f" /etc/apt/sources.list.d/; else rm -f "$f"; fi
    done
fi
apt-get update
apt-get install -y \
    g++ cmake make pkg-config \
    libsdl2-dev libopenmpt-dev libgtk-3-dev \
    libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri libgles-dev \
    libgtest-dev libbenchmark-dev \
    libfreetype-dev fonts-dejavu-core libpng-dev \
    xvfb xauth xdotool x11-utils openbox imagemagick ffmpeg xmp \
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools \
    libz-mingw-w64-dev wine64 dpkg-dev \
    lintian desktop-file-utils man-db \
    emscripten chromium firefox-esr webkit2gtk-driver \
    pulseaudio pulseaudio-utils pipewire wireplumber pipewire-pulse rtkit dbus-daemon dbus-session-bus-common
# The browser tests' drivers (playwright-core and puppeteer-core, Node) at the
# versions locked in tests/web. Debian's nodejs comes without npm: its own
# package supplies it where no other npm is installed.
if ! command -v npm >/dev/null; then
    apt-get install -y npm
fi
npm ci --prefix "$(dirname "$0")/../tests/web" --no-audit --no-fund

#!/bin/bash
# Makes the downloadable archives in dist/:
#   quillory-<version>-windows-x64.zip     the exe, how to run it, the setup dialog
#   quillory-<version>-linux-x86_64.tar.gz the program, how to run it and the
#                                          Debian/Ubuntu packages it needs
#   quillory_<version>_amd64.deb           the Debian package (cmake/package.cmake)
#   quillory-<version>-web.zip             the web page, for any static web server
# The version is the CMake project's.
set -e
cd "$(dirname "$0")/.."
# The package's changelog is dated by the last commit, not by the clock.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
export SOURCE_DATE_EPOCH
version=$(sed -n 's/^project(Quillory VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no VERSION in project() of CMakeLists.txt" >&2; exit 1; }
mkdir -p dist
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# Windows.
./scripts/build-windows.sh
win=$stage/quillory-$version-windows-x64
mkdir -p "$win"
cp build-windows/quillory.exe "$win/"
shot=docs/setup-windows.png
[ -f "$shot" ] || { echo "$shot is missing: the Windows archive needs the setup dialog's picture" >&2; exit 1; }
cp "$shot" "$win/setup.png"
cat >"$win/README.txt" <<TXT
Quillory $version for 64-bit Windows

Double-click quillory.exe. The setup dialog (setup.png) picks the window
size, fullscreen, music and its sampling rate; Enter or "Go!" starts the
demo, which runs for about five minutes. Escape or closing the window quits.

Needs Windows 10 or 11 (64-bit) with an OpenGL driver for the graphics
card; nothing else to install. On a machine without a sound device, untick
"Play music": the demo then runs silently at the same pace.
TXT
(cd "$stage" && cmake -E tar cf "$OLDPWD/dist/quillory-$version-windows-x64.zip" --format=zip \
    "quillory-$version-windows-x64")

# Linux: a Release build with Debian's hardening (checked string and memory
# functions, relocations resolved at start), as the Debian package and as a
# stripped program with the packages its libraries come from.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS=-D_FORTIFY_SOURCE=2 -DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro,-z,now >/dev/null
cmake --build build-release -j"$(nproc)" --target quillory quillory-capture package_files
cpack -G DEB -B "$stage/deb" --config build-release/CPackConfig.cmake >/dev/null
cp "$stage/deb/quillory_${version}_amd64.deb" dist/
lin=$stage/quillory-$version-linux-x86_64
mkdir -p "$lin"
strip -o "$lin/quillory" build-release/quillory
packages=$(objdump -p "$lin/quillory" | sed -n 's/^ *NEEDED *//p' | while read -r lib; do
    path=$(ldconfig -p | awk -v l="$lib" '$1 == l && /x86-64/ {print $NF; exit}')
    dpkg -S "$(readlink -f "$path")" 2>/dev/null | cut -d: -f1
done | grep -v '^libc6$\|^libgcc-s1$\|^libstdc++6$' | sort -u | tr '\n' ' ')
cat >"$lin/README.txt" <<TXT
Quillory $version for 64-bit Linux

Run ./quillory. The setup dialog picks the window size, fullscreen, music
and its sampling rate; Enter or "Go!" starts the demo, which runs for about
five minutes. Escape or closing the window quits.

On Debian 12 or Ubuntu the easy way is the Debian package from the same
place as this archive: it installs the demo with everything it needs, a
menu entry, manual pages and the capture tool that records it as a video:
    sudo apt install ./quillory_${version}_amd64.deb

To run this copy instead (built on Debian 12), install these packages
(most desktops have them):
    sudo apt install $packages
On a machine without a sound device, untick "Play music": the demo then
runs silently at the same pace.
TXT
tar -czf "dist/quillory-$version-linux-x86_64.tar.gz" -C "$stage" "quillory-$version-linux-x86_64"
# The web page.
./scripts/build-web.sh
web=$stage/quillory-$version-web
mkdir -p "$web"
cp build-web/index.html build-web/index.js build-web/index.wasm build-web/snd_worklet.js build-web/snd_worklet.wasm "$web/"
cat >"$web/README.txt" <<TXT
Quillory $version for the web

Put these three files on any static web server and open index.html in a
browser with WebGL 2 (current Chrome, Firefox, Edge or Safari); to try it
on your own machine: python3 -m http.server, then http://localhost:8000/.
The setup form picks the size, full screen, music and its sampling rate;
Enter or "Go!" starts the demo. Escape or the page's close button ends it.

A still from a link: index.html?size=640x480&at=3000 draws the frame at
3000 ms of the song (more times: at=3000,7200; frames per second: fps=30).
TXT
(cd "$stage" && cmake -E tar cf "$OLDPWD/dist/quillory-$version-web.zip" --format=zip "quillory-$version-web")
ls -l dist/quillory-"$version"-* "dist/quillory_${version}_amd64.deb"

#!/bin/bash
# Makes the downloadable archives in dist/:
#   quillory-<version>-windows-x64.zip     the exe, how to run it, the setup dialog
#   quillory-<version>-linux-x86_64.tar.gz the program, how to run it and the
#                                          Debian/Ubuntu packages it needs
#   quillory_<version>_amd64.deb           the Debian package (cmake/package.cmake)
#   quillory-<version>-web.zip             the web page, for any static web server
# and dist/SHA256SUMS for the four. The version is the CMake project's. Each
# archive holds the licence; the two zips, whose programs have other projects'
# code compiled in, hold THIRD-PARTY-NOTICES.txt made from what was linked.
# The same commit gives the same bytes wherever it is built
# (scripts/check-reproducible.sh checks it).
set -e
cd "$(dirname "$0")/.."
# Every date in the downloads is the last commit's, not the clock's; the
# archives' entries are sorted and their owners and modes fixed.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022
version=$(sed -n 's/^project(Quillory VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no VERSION in project() of CMakeLists.txt" >&2; exit 1; }
mkdir -p dist
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# zip_folder NAME: dist/NAME.zip from $stage/NAME, entries sorted, dated by the
# commit, with their modes and nothing else (cmake -E tar's zip would keep each
# file's change time, which no one can set).
zip_folder() {
    (cd "$stage" && python3 - "$OLDPWD/dist/$1.zip" "$1" <<'PY'
import os, sys, time, zipfile
out, top = sys.argv[1:]
stamp = time.gmtime(int(os.environ["SOURCE_DATE_EPOCH"]))[:6]
with zipfile.ZipFile(out, "w") as archive:
    for name in sorted(os.path.join(d, f) for d, _, files in os.walk(top) for f in files):
        entry = zipfile.ZipInfo(name, stamp)
        entry.external_attr = (0o100000 | os.stat(name).st_mode & 0o777) << 16
        with open(name, "rb") as f:
            archive.writestr(entry, f.read(), zipfile.ZIP_DEFLATED, 9)
PY
    )
}
# A folder's files, mode 644 (programs 755) whatever the clone's checkout gave.
normalize() {
    find "$1" -type f -exec chmod 644 {} + && find "$1" -type d -exec chmod 755 {} +
    [ $# -lt 2 ] || chmod 755 "${@:2}"
}
# The notices of what the links read, checked against their link lines.
notices() {   # notices PLATFORM OUT LINKED...
    python3 scripts/notices.py "$1" . "${@:3}" >"$2"
    bash tests/package/notices_test.sh . "$2" "${@:3}" >"$stage/notices.log" ||
        { cat "$stage/notices.log" >&2; echo "$2 misses libraries that are linked" >&2; exit 1; }
}

# The projects a folder's notices name, as "a, b, c".
compiled() {
    sed -n '/^=\{78\}$/{n;/./p}' "$1/THIRD-PARTY-NOTICES.txt" | sed 's/ [^ ]*$//' | paste -sd, | sed 's/,/, /g'
}

# Windows.
./scripts/build-windows.sh
win=$stage/quillory-$version-windows-x64
mkdir -p "$win"
cp build-windows/quillory.exe "$win/"
shot=docs/setup-windows.png
[ -f "$shot" ] || { echo "$shot is missing: the Windows archive needs the setup dialog's picture" >&2; exit 1; }
cp "$shot" "$win/setup.png"
cp LICENSE "$win/LICENSE.txt"
notices "for 64-bit Windows" "$win/THIRD-PARTY-NOTICES.txt" build-windows/quillory.exe.linked
cat >"$win/README.txt" <<TXT
Quillory $version for 64-bit Windows

Double-click quillory.exe. The setup dialog (setup.png) picks the window
size, fullscreen, music and its sampling rate; Enter or "Go!" starts the
demo, which runs for about five minutes. Escape or closing the window quits.

Needs Windows 10 or 11 (64-bit) with an OpenGL driver for the graphics
card; nothing else to install. On a machine without a sound device, untick
"Play music": the demo then runs silently at the same pace.

Quillory is free software under the MIT licence (LICENSE.txt).
quillory.exe has other projects' code compiled in ($(compiled "$win")):
their versions, copyrights and licences are in THIRD-PARTY-NOTICES.txt.
TXT
normalize "$win" "$win/quillory.exe"
zip_folder "quillory-$version-windows-x64"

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
cp LICENSE "$lin/LICENSE.txt"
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

Quillory is free software under the MIT licence (LICENSE.txt). It links
its libraries dynamically: none is in this archive, and each comes with
its own copyright and licence in its package.
TXT
normalize "$lin" "$lin/quillory"
tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner -C "$stage" \
    -cf - "quillory-$version-linux-x86_64" | gzip -9n >"dist/quillory-$version-linux-x86_64.tar.gz"

# The web page: every file scripts/build-web.sh reports, its notices among them.
page=$(./scripts/build-web.sh | tee /dev/stderr | sed -n 's|^build-web/\(.*\): [0-9]* bytes$|\1|p')
web=$stage/quillory-$version-web
mkdir -p "$web"
for f in $page; do cp "build-web/$f" "$web/"; done
[ -f "$web/THIRD-PARTY-NOTICES.txt" ] || { echo "the web page has no THIRD-PARTY-NOTICES.txt" >&2; exit 1; }
bash tests/package/notices_test.sh . "$web/THIRD-PARTY-NOTICES.txt" build-web/cmake >"$stage/notices.log" ||
    { cat "$stage/notices.log" >&2; echo "the web page's notices miss libraries that are linked" >&2; exit 1; }
cat >"$web/README.txt" <<TXT
Quillory $version for the web

Put the files of this folder on any static web server and open index.html
in a browser with WebGL 2 (current Chrome, Firefox, Edge or Safari); to try
it on your own machine: python3 -m http.server, then http://localhost:8000/.
The setup form picks the size, full screen, music and its sampling rate;
Enter or "Go!" starts the demo. Escape or the page's close button ends it;
"Play again" then starts it again. "Draw sharp", beside the form, draws at
the screen's own pixels in place of the chosen size.

The page's downloads come compressed beside themselves (.br, .gz): a server
set to send those sends about a third of the bytes (nginx: gzip_static on;
and brotli_static on with its brotli module; Caddy: file_server {
precompressed br gzip }).

A still from a link: index.html?size=640x480&at=3000 draws the frame at
3000 ms of the song (more times: at=3000,7200; frames per second: fps=30).

Quillory is free software under the MIT licence (LICENSE.txt). Its
WebAssembly has other projects' code compiled in ($(compiled "$web")):
their versions, copyrights and licences are in THIRD-PARTY-NOTICES.txt,
which the setup form links to ("Licences").
TXT
normalize "$web"
zip_folder "quillory-$version-web"

# The checksums, and the release's own check of them.
downloads="quillory-$version-windows-x64.zip quillory-$version-linux-x86_64.tar.gz
quillory_${version}_amd64.deb quillory-$version-web.zip"
# shellcheck disable=SC2086
(cd dist && sha256sum $downloads >SHA256SUMS && sha256sum -c SHA256SUMS)
ls -l dist/SHA256SUMS $(for f in $downloads; do echo "dist/$f"; done)

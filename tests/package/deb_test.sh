#!/bin/bash
# The Debian package as a user gets it: made by cpack from this build tree,
# unpacked into a scratch root with dpkg -x, its capture tool run there for a
# still (the same bytes as the build tree's tool gives), its desktop entry,
# icons and manual pages checked, and lintian run on it: no error, and no
# warning that package/lintian-overrides does not list with its reason.
# Exit code 77: a tool the test needs is not installed.
# Usage: deb_test.sh CPACK BUILD_DIR BUILD_CAPTURE VERSION SOURCE_DIR
CPACK=$1
BUILD=$2
CAPTURE=$3
VERSION=$4
SOURCE=$5
for tool in dpkg-deb dpkg-shlibdeps desktop-file-validate lintian man; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/setup.sh --tests installs it): skipped"; exit 77; }
done
. "$(dirname "$0")/check.sh"

"$CPACK" -G DEB -B "$DIR/out" --config "$BUILD/CPackConfig.cmake" >"$DIR/cpack.log" 2>&1
check "cpack exit code" "$?" 0
DEB=$DIR/out/quillory_${VERSION}_amd64.deb
[ -f "$DEB" ] || { cat "$DIR/cpack.log"; echo "no $DEB"; exit 1; }
echo "$(basename "$DEB"): $(stat -c %s "$DEB") bytes"

# The control fields; Depends comes from the binaries' libraries and the
# OpenGL and EGL that SDL opens at run time.
field() { dpkg-deb -f "$DEB" "$1"; }
check "Package" "$(field Package)" quillory
check "Version" "$(field Version)" "$VERSION"
check "Section" "$(field Section)" games
check "Architecture" "$(field Architecture)" amd64
depends=$(field Depends)
echo "Depends: $depends"
for lib in libsdl2-2.0-0 libopenmpt0 libgtk-3-0 libglu1-mesa libpng16-16 libgl1 libegl1 libgl1-mesa-dri; do
    check "Depends names $lib" "$(grep -o "\b$lib\b" <<<"$depends" | head -n1)" "$lib"
done

# Every file where Debian wants it.
dpkg -x "$DEB" "$DIR/root"
check "dpkg -x exit code" "$?" 0
ROOT=$DIR/root
for f in usr/games/quillory usr/bin/quillory-capture; do
    check "$f executable" "$([ -x "$ROOT/$f" ] && echo yes)" yes
done
for f in usr/share/applications/quillory.desktop usr/share/man/man6/quillory.6.gz \
    usr/share/man/man1/quillory-capture.1.gz usr/share/doc/quillory/copyright usr/share/doc/quillory/changelog.gz; do
    check "$f" "$([ -s "$ROOT/$f" ] && echo present)" present
done

# The copyright file in Debian's machine-readable format, read by
# python3-debian's parser when it is installed, else by its fields: one
# paragraph for every file, under the licence text of the repository's LICENSE.
copyright=$ROOT/usr/share/doc/quillory/copyright
if python3 -c 'import debian.copyright' 2>/dev/null; then
    parsed=$(python3 - "$copyright" "$DIR/licence.txt" <<'PY' 2>&1
import sys
from debian.copyright import Copyright
c = Copyright(open(sys.argv[1], encoding="utf-8"), strict=True)
print("Format:", c.header.format)
for p in c.all_files_paragraphs():
    print("Files:", " ".join(p.files), "|", p.copyright.strip(), "|", p.license.synopsis)
    print(p.license.text, file=open(sys.argv[2], "w"))
PY
)
else
    echo "python3-debian is not installed: copyright read by its fields"
    parsed=$(printf 'Format: %s\nFiles: %s | %s | %s\n' "$(sed -n 's/^Format: //p' "$copyright")" \
        "$(sed -n 's/^Files: //p' "$copyright")" "$(sed -n 's/^Copyright: //p' "$copyright")" \
        "$(sed -n 's/^License: //p' "$copyright")")
    sed -n '/^License: /,$p' "$copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' >"$DIR/licence.txt"
fi
check "copyright" "$parsed" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Files: * | 2026 the Quillory developers | Expat"
licence_text() { sed -n '/^Permission/,$p' "$1" | tr -s ' \n' ' ' | sed 's/ $//'; }
check "copyright licence is LICENSE's" "$(licence_text "$DIR/licence.txt")" "$(licence_text "$SOURCE/LICENSE")"

# The installed capture tool: --help, --version, and a still equal to the build tree's.
help=$("$ROOT/usr/bin/quillory-capture" --help)
check "installed --help exit code" "$?" 0
check "installed --help first line" "$(head -n1 <<<"$help")" "Usage: quillory-capture [options]"
check "installed --version" "$("$ROOT/usr/bin/quillory-capture" --version)" "quillory-capture $VERSION"
ARGS=(--size 160x120 --at 3000 --quit-at 3100)
"$ROOT/usr/bin/quillory-capture" "${ARGS[@]}" --out "$DIR/installed" 2>"$DIR/installed.err"
check "installed capture exit code" "$?" 0
"$CAPTURE" "${ARGS[@]}" --out "$DIR/built" 2>"$DIR/built.err"
check "build tree capture exit code" "$?" 0
check "installed still" "$(cmp "$DIR/installed/3000.png" "$DIR/built/3000.png" 2>&1 && echo same)" same
cat "$DIR/installed.err"

# The menu entry, and the program and icon it names.
desktop=$ROOT/usr/share/applications/quillory.desktop
check "desktop-file-validate" "$(desktop-file-validate "$desktop" 2>&1; echo "exit $?")" "exit 0"
exec_path=$(sed -n 's/^Exec=//p' "$desktop")
check "Exec names the installed program" "$([ -x "$ROOT$exec_path" ] && echo "$exec_path")" /usr/games/quillory
check "Icon" "$(sed -n 's/^Icon=//p' "$desktop")" quillory

# An icon of every hicolor size its folder names, by the PNG header.
icons=0
for icon in "$ROOT"/usr/share/icons/hicolor/*/apps/quillory.png; do
    size=$(basename "$(dirname "$(dirname "$icon")")")
    got=$(od -An -tu1 -j16 -N8 "$icon" | awk '{printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8}')
    check "icon $size" "$got" "$size"
    icons=$((icons + 1))
done
check "icon sizes" "$icons" 8

# The manual pages format without a warning.
for page in "$ROOT"/usr/share/man/man6/quillory.6.gz "$ROOT"/usr/share/man/man1/quillory-capture.1.gz; do
    check "man $(basename "$page")" "$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)" ""
done

# lintian: every tag it prints is shown; errors, and warnings not overridden, fail.
lintian --allow-root --tag-display-limit 0 "$DEB" >"$DIR/lintian.log" 2>&1
cat "$DIR/lintian.log"
check "lintian errors and warnings" "$(grep -c '^[EW]: ' "$DIR/lintian.log")" 0

finish

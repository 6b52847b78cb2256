#!/bin/sh
# Builds the 64-bit Windows programs into build-windows/: quillory.exe and
# capture/quillory-capture.exe, each one self-contained file. Needs the packages
# of scripts/setup.sh --tests (mingw-w64 and the deb-src entries).
set -e
cd "$(dirname "$0")/.."
out=build-windows
jobs=$(nproc)

# The module and picture generators run here, so they are built natively.
cmake -S . -B "$out/host" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$out/host" -j"$jobs" --target embed make_module make_pictures

prefixes=$(./scripts/mingw-deps.sh | paste -sd';')
# A fresh cache each time: a library found by an earlier configure (another
# dependency cache, the zlib DLL) would otherwise be kept.
cmake --fresh -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DQUILLORY_HOST_TOOLS="$PWD/$out/host" -DQUILLORY_MINGW_PREFIXES="$prefixes"
cmake --build "$out" -j"$jobs"

# Nothing but DLLs every Windows has may be imported.
system='^(kernel32|user32|gdi32|winmm|imm32|ole32|oleaut32|version|setupapi|shell32|advapi32|opengl32|glu32|msvcrt|ws2_32|comdlg32|comctl32|uxtheme|dwmapi|hid)\.dll$'
for exe in "$out/quillory.exe" "$out/capture/quillory-capture.exe"; do
    [ -f "$exe" ] || continue
    extra=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p' |
        tr 'A-Z' 'a-z' | grep -Ev "$system" || true)
    [ -z "$extra" ] || { echo "$exe needs DLLs that are not part of Windows: $extra" >&2; exit 1; }
    echo "$exe: $(stat -c %s "$exe") bytes"
done

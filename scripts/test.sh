#!/bin/sh
# Builds Quillory and runs every test, then the same suite again built with
# AddressSanitizer and UndefinedBehaviorSanitizer (tests/sanitize/).
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
# The Windows build, for the Wine tests, wherever the cross toolchain and Wine are.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null; then
    ./scripts/build-windows.sh
fi
# The web page, for the browser tests, wherever emscripten and a browser are.
if command -v emcc >/dev/null && { command -v chromium || command -v firefox-esr || command -v WebKitWebDriver; } >/dev/null; then
    ./scripts/build-web.sh
fi
ctest --test-dir build --output-on-failure -j"$(nproc)"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORY_SANITIZE=ON
cmake --build build-sanitize -j"$(nproc)"
ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"

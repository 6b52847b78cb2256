#!/bin/sh
# Builds Quillory and runs every test, then the same suite again built with
# AddressSanitizer and UndefinedBehaviorSanitizer (tests/sanitize/). Both
# passes run even when the first fails; the exit code is 1 when either did.
# A test that cannot run here (a tool, browser or driver missing) is listed
# by ctest as skipped, with its reason in its output.
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
cmake --build build -j"$(nproc)"
# The Windows build, for the Wine tests, wherever the cross toolchain and Wine are.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null; then
    ./scripts/build-windows.sh
fi
# The web page, for the browser tests, wherever emscripten and a browser are.
if command -v emcc >/dev/null && { command -v chromium || command -v firefox-esr || command -v WebKitWebDriver; } >/dev/null; then
    ./scripts/build-web.sh
fi
# Runs one build's tests; then names each test that was skipped, with the
# reason it gave (its last line ending in ": skipped").
run_tests() {
    status=0
    ctest --test-dir "$1" --output-on-failure -j"$(nproc)" || status=1
    awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 } /: skipped$/ { print "skipped " name ": " $0 }' \
        "$1/Testing/Temporary/LastTest.log"
    return $status
}
failed=0
run_tests build || failed=1
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DQUILLORY_SANITIZE=ON
cmake --build build-sanitize -j"$(nproc)"
run_tests build-sanitize || failed=1
if [ "$failed" != 0 ]; then
    echo "test.sh: a test failed: see the ctest output above" >&2
fi
exit "$failed"

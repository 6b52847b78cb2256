#!/bin/sh
# Redraws the golden frames in tests/golden after an intended change to the
# pictures, and puts them side by side in build/golden-review.png. Look at
# every frame there (each must show the phase it is named for) before
# committing the new references.
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build -DBUILD_TESTING=ON >/dev/null
cmake --build build -j"$(nproc)" --target quillory_tests quillory-capture
mkdir -p tests/golden
QUILLORY_GOLDEN_UPDATE=1 ./build/tests/quillory_tests --gtest_filter='Golden.*'
montage -label '%t' tests/golden/*.png -tile 6x -geometry +4+4 -pointsize 10 build/golden-review.png
echo "Look at build/golden-review.png, then review: git status tests/golden"

#!/bin/bash
# Makes docs/preview.webp, the README's animated preview: a second and a half
# of each of several scenes at 400x300, drawn by the capture tool from the
# build in build/ and put together by ffmpeg. Run after changing the pictures.
set -e
cd "$(dirname "$0")/.."
cmake --build build -j"$(nproc)" --target quillory-capture
FPS=20
STEP=$((1000 / FPS))
# Where each stretch starts (song ms): credits, pipes, tunnel, fractals,
# metaballs, word morph, dome, greetings, finale.
STARTS=(23500 100000 118000 150000 190000 229000 260000 280000 295000)
FRAMES=30
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
times=
for start in "${STARTS[@]}"; do
    for ((i = 0; i < FRAMES; i++)); do times+=${times:+,}$((start + i * STEP)); done
done
last=${times##*,}
./build/capture/quillory-capture --size 400x300 --fps "$FPS" --at "$times" --out "$dir/stills" \
    --quit-at $((last + STEP))
n=0
for t in ${times//,/ }; do
    mv "$dir/stills/$t.png" "$(printf '%s/%04d.png' "$dir" "$n")"
    n=$((n + 1))
done
ffmpeg -loglevel error -y -framerate "$FPS" -i "$dir/%04d.png" -c:v libwebp_anim -quality 75 \
    -compression_level 6 -loop 0 docs/preview.webp
ls -l docs/preview.webp

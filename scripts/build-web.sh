#!/bin/sh
# Builds the web page into build-web/: index.html with its .js and .wasm, the
# module and pictures inside, the licence and the notices of what the wasm has
# compiled in. Serve that folder from any static web server, e.g.
# `python3 -m http.server -d build-web`. Needs the packages of scripts/setup.sh --tests
# (emscripten and the deb-src entries).
set -e
cd "$(dirname "$0")/.."
out=build-web
# The page's files, all that a server needs (scripts/release.sh zips them).
downloads="index.html index.js index.wasm snd_worklet.js snd_worklet.wasm"
page="$downloads LICENSE.txt THIRD-PARTY-NOTICES.txt"
jobs=$(nproc)
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# The module and picture generators run here, so they are built natively.
cmake -S . -B "$out/host" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$out/host" -j"$jobs" --target embed make_module make_pictures

prefix=$(./scripts/web-deps.sh)
toolchain=$(dirname "$(readlink -f "$(command -v emcc)")")/cmake/Modules/Platform/Emscripten.cmake
cmake --fresh -S . -B "$out/cmake" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DQUILLORY_HOST_TOOLS="$PWD/$out/host" -DQUILLORY_WEB_OUT="$PWD/$out" >/dev/null
cmake --build "$out/cmake" -j"$jobs"
# What the page's WebAssembly has compiled in, and under which licences (the
# setup form links to it).
python3 scripts/notices.py "for the web" . $(find "$out/cmake" -name '*.linked' | sort) \
    >"$out/THIRD-PARTY-NOTICES.txt"
cp LICENSE "$out/LICENSE.txt"
# Each download also precompressed, for a server that sends a file's .br or
# .gz to a browser that takes it (gzip -n and Node's brotli: same bytes every build).
packed=
for f in $downloads; do
    gzip -9 -n -k -f "$out/$f"
    node -e 'const fs = require("fs"), z = require("zlib"), f = process.argv[1];
        fs.writeFileSync(f + ".br", z.brotliCompressSync(fs.readFileSync(f),
            { params: { [z.constants.BROTLI_PARAM_QUALITY]: 11, [z.constants.BROTLI_PARAM_SIZE_HINT]: fs.statSync(f).size } }));' "$out/$f"
    packed="$packed $f.gz $f.br"
done
for f in $page $packed; do
    echo "$out/$f: $(stat -c %s "$out/$f") bytes"
done

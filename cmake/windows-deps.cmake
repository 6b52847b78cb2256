# Libraries of the Windows build: SDL2 and libopenmpt cross-built as static
# libraries by scripts/mingw-deps.sh (their prefixes are in
# QUILLORY_MINGW_PREFIXES). They get the target names the native build takes
# from pkg-config, so the rest of the project is the same for both.
find_package(SDL2 REQUIRED CONFIG)
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SDL2 INTERFACE SDL2::SDL2-static)

find_path(OPENMPT_INCLUDE_DIR libopenmpt/libopenmpt.h REQUIRED)
find_library(OPENMPT_LIBRARY NAMES libopenmpt.a openmpt REQUIRED)
add_library(PkgConfig::OPENMPT INTERFACE IMPORTED)
target_include_directories(PkgConfig::OPENMPT INTERFACE ${OPENMPT_INCLUDE_DIR})
target_compile_definitions(PkgConfig::OPENMPT INTERFACE LIBOPENMPT_NODLL)
target_link_libraries(PkgConfig::OPENMPT INTERFACE ${OPENMPT_LIBRARY})

# zlib (for libpng) from libz-mingw-w64-dev, its static library.
set(ZLIB_USE_STATIC_LIBS ON)

# One self-contained exe: the C and C++ runtimes and winpthreads linked in;
# no symbols, the debug build stays on Linux.
add_link_options(-static -s)

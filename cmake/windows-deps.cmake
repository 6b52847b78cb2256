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
# no symbols, the debug build stays on Linux; no link time in the PE header,
# so the same sources give the same exe.
add_link_options(-static -s -Wl,--no-insert-timestamp)
# Every link records what it read, for the download's third-party notices.
set_property(DIRECTORY PROPERTY RULE_LAUNCH_LINK "sh ${CMAKE_SOURCE_DIR}/cmake/link-trace.sh")

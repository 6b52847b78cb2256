# The web page: the demo compiled to WebAssembly with emscripten. The same
# scenes, toolkit and shell; gl32, the sound output and the setup dialog are
# the page's own files, and every GL call goes through the GL 1.1 layer to
# WebGL 2. The generators run on the build host (QUILLORY_HOST_TOOLS).
# Every link records what it read, for the page's third-party notices.
set_property(DIRECTORY PROPERTY RULE_LAUNCH_LINK "sh ${CMAKE_SOURCE_DIR}/cmake/link-trace.sh")
add_subdirectory(assets)

find_path(OPENMPT_INCLUDE_DIR libopenmpt/libopenmpt.h REQUIRED)
find_library(OPENMPT_LIBRARY NAMES openmpt REQUIRED)
add_executable(quillory ${MAIN_SRC} ${SETUP_SRC} ${DEMO_SRC} ${GL32_SRC} ${GL32_ES_SRC} ${MUSIC_SRC}
  ${TOOLKIT_SRC} ${SCENES_SRC} ${GL11_SRC})
target_include_directories(quillory BEFORE PRIVATE ${CMAKE_SOURCE_DIR}/gl11)
target_include_directories(quillory PRIVATE ${OPENMPT_INCLUDE_DIR})
target_link_libraries(quillory PRIVATE quillory_assets ${OPENMPT_LIBRARY})
# libopenmpt reports a bad module by an exception its C API catches: catching
# stays on, or the page would abort instead of showing the sound error.
# The scenes' frame loops block: ASYNCIFY lets the end of a frame return to
# the browser and come back. The page is index.html in the output folder.
target_link_options(quillory PRIVATE -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
  -sDISABLE_EXCEPTION_CATCHING=0 -sENVIRONMENT=web -sMINIFY_HTML=0 --shell-file ${CMAKE_BINARY_DIR}/shell.html)
# Each backend's side in the page is a JavaScript library beside its C++; the
# page's own code (web/) runs each run of the demo as a fresh instance of it
# (QuilloryDemo). The three that wait for the page are Asyncify imports.
set(WEB_LIBRARIES gl32/sys_web.js music/snd_web.js shell/setup_web.js shell/main_web.js)
set(WEB_PAGE web/probe.js web/page.js)
foreach(file IN LISTS WEB_LIBRARIES)
  target_link_options(quillory PRIVATE "SHELL:--js-library ${CMAKE_SOURCE_DIR}/${file}")
  set_property(TARGET quillory APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/${file})
endforeach()
foreach(file IN LISTS WEB_PAGE)
  target_link_options(quillory PRIVATE "SHELL:--extern-pre-js ${CMAKE_SOURCE_DIR}/${file}")
  set_property(TARGET quillory APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/${file})
endforeach()
target_link_options(quillory PRIVATE -sMODULARIZE=1 -sEXPORT_NAME=QuilloryDemo
  -sASYNCIFY_IMPORTS=Web_AudioOpen,Web_NextFrame,Web_RunSetup)
# The page shows the version in its setup form.
configure_file(web/shell.html shell.html @ONLY)
set_property(TARGET quillory APPEND PROPERTY LINK_DEPENDS ${CMAKE_BINARY_DIR}/shell.html)
set_target_properties(quillory PROPERTIES OUTPUT_NAME index SUFFIX .html
  RUNTIME_OUTPUT_DIRECTORY ${QUILLORY_WEB_OUT})

# The song's renderer for the page's audio thread: libopenmpt and
# music/snd_worklet.cpp as a WebAssembly module with no JavaScript of its
# own; music/snd_worklet.js instantiates it inside the AudioWorklet.
add_executable(snd_worklet music/snd_worklet.cpp music/snd_render.cpp)
target_include_directories(snd_worklet PRIVATE ${OPENMPT_INCLUDE_DIR})
target_link_libraries(snd_worklet PRIVATE ${OPENMPT_LIBRARY})
target_link_options(snd_worklet PRIVATE -sSTANDALONE_WASM -sWASM_BIGINT --no-entry -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=4194304 -sTOTAL_STACK=262144)
set_target_properties(snd_worklet PROPERTIES SUFFIX .wasm RUNTIME_OUTPUT_DIRECTORY ${QUILLORY_WEB_OUT})
add_custom_command(OUTPUT ${QUILLORY_WEB_OUT}/snd_worklet.js
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/music/snd_worklet.js ${QUILLORY_WEB_OUT}/
  DEPENDS ${CMAKE_SOURCE_DIR}/music/snd_worklet.js)
add_custom_target(snd_worklet_js ALL DEPENDS ${QUILLORY_WEB_OUT}/snd_worklet.js)

# Every layer's source files, and the backend each platform takes: the only
# place that names them. A new platform adds one line to each list.
# QUILLORY_PLATFORM is linux, windows or web.
if(EMSCRIPTEN)
  set(QUILLORY_PLATFORM web)
elseif(WIN32)
  set(QUILLORY_PLATFORM windows)
else()
  set(QUILLORY_PLATFORM linux)
endif()

# layer_sources(VAR common... PLATFORM files... [PLATFORM files...]) sets VAR
# to the common files plus those listed under QUILLORY_PLATFORM, with
# absolute paths.
function(layer_sources var)
  set(files)
  set(take ON)
  foreach(item IN LISTS ARGN)
    if(item MATCHES "^(linux|windows|web)$")
      if(item STREQUAL QUILLORY_PLATFORM)
        set(take ON)
      else()
        set(take OFF)
      endif()
    elseif(take)
      list(APPEND files ${CMAKE_SOURCE_DIR}/${item})
    endif()
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# Window, events, message boxes and frame end; then the GL context, desktop
# OpenGL or OpenGL ES under the GL 1.1 layer (the page, and its tests here).
layer_sources(GL32_SRC gl32/gl32.cpp gl32/errors.cpp
  linux gl32/sys_sdl.cpp
  windows gl32/sys_sdl.cpp
  web gl32/sys_web.cpp)
set(GL32_GL_SRC ${CMAKE_SOURCE_DIR}/gl32/context_gl.cpp)
set(GL32_ES_SRC ${CMAKE_SOURCE_DIR}/gl32/context_es.cpp)

# The song clock and the sound layer; then its outputs.
layer_sources(MUSIC_SRC music/music.cpp music/sound.cpp music/snd_render.cpp
  linux music/snd_device.cpp music/snd_silent.cpp
  windows music/snd_device.cpp music/snd_silent.cpp
  web music/snd_web.cpp)

file(GLOB TOOLKIT_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/toolkit/*.cpp)
file(GLOB SCENES_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/scenes/*.cpp)

# The demo minus its entry and dialog, shared with the capture tool and tests.
layer_sources(DEMO_SRC shell/demo.cpp shell/reshape.cpp shell/stepped.cpp)
# The program's entry, and the setup dialog: GTK3, a Win32 resource dialog, a form.
layer_sources(MAIN_SRC
  linux shell/main.cpp
  windows shell/main.cpp
  web shell/main_web.cpp)
layer_sources(SETUP_SRC shell/setup_modes.cpp
  linux shell/setup_gtk.cpp
  windows shell/setup_win32.cpp shell/setup_win32.rc
  web shell/setup_web.cpp)

# The GL 1.1 layer over OpenGL ES 3.
layer_sources(GL11_SRC gl11/draw.cpp gl11/lists.cpp gl11/matrix.cpp gl11/state.cpp gl11/textures.cpp
  gl11/vertex.cpp)

# Installing Quillory and its Debian package (cpack -G DEB, made by
# scripts/release.sh). The demo counts as a game in Debian's terms, so it
# goes to /usr/games with its manual page in section 6; the capture tool is
# an ordinary command in /usr/bin, section 1.
set(PKG ${CMAKE_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${PKG})
set(QUILLORY_PACKAGE_CONTACT "Quillory developers <quillory@example.org>" CACHE STRING
    "Maintainer of the Debian package")

# The icon in the usual hicolor sizes, drawn from the emblem picture that
# make_pictures writes into the build tree.
set(ICON_SIZES 16 22 24 32 48 64 128 256)
set(ICON_FILES)
foreach(size ${ICON_SIZES})
  list(APPEND ICON_FILES ${PKG}/quillory-${size}.png)
endforeach()
find_package(PNG REQUIRED)
add_executable(make_icons tools/make_icons.cpp)
target_link_libraries(make_icons PRIVATE PNG::PNG)
add_custom_command(OUTPUT ${ICON_FILES}
  COMMAND make_icons ${CMAKE_BINARY_DIR}/assets/emblem.rgb ${PKG} ${ICON_SIZES}
  DEPENDS make_icons ${CMAKE_BINARY_DIR}/assets/emblem.rgb)

# Manual pages and the changelog, compressed as Debian wants them.
string(TIMESTAMP QUILLORY_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)   # SOURCE_DATE_EPOCH when set
set(GZIPPED)
foreach(f quillory.6 quillory-capture.1 changelog)
  set(src ${CMAKE_SOURCE_DIR}/package/${f})
  if(f STREQUAL changelog)
    set(src ${src}.in)
  endif()
  configure_file(${src} ${PKG}/${f} @ONLY)
  add_custom_command(OUTPUT ${PKG}/${f}.gz
    COMMAND gzip -9nf -k ${PKG}/${f}
    DEPENDS ${PKG}/${f})
  list(APPEND GZIPPED ${PKG}/${f}.gz)
endforeach()
add_custom_target(package_files ALL DEPENDS ${ICON_FILES} ${GZIPPED})
add_dependencies(package_files quillory_assets)   # makes emblem.rgb

install(TARGETS quillory RUNTIME DESTINATION games)
install(TARGETS quillory-capture RUNTIME DESTINATION bin)
install(FILES package/quillory.desktop DESTINATION share/applications)
foreach(size ${ICON_SIZES})
  install(FILES ${PKG}/quillory-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME quillory.png)
endforeach()
install(FILES ${PKG}/quillory.6.gz DESTINATION share/man/man6)
install(FILES ${PKG}/quillory-capture.1.gz DESTINATION share/man/man1)
install(FILES package/copyright ${PKG}/changelog.gz DESTINATION share/doc/quillory)
install(FILES package/lintian-overrides DESTINATION share/lintian/overrides RENAME quillory)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillory)
set(CPACK_PACKAGE_CONTACT ${QUILLORY_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audio-visual demo")
set(CPACK_PACKAGE_DESCRIPTION "Quillory runs twelve computer-generated scenes in an OpenGL window, paced by
its own tracker module, for about five minutes. Everything it shows and plays
is generated at build time or computed while it runs.

The package also holds quillory-capture, which records the demo frame by
frame on headless OpenGL as a video with its sound, a sound track or stills.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL opens OpenGL and EGL (the capture tool's headless GL) at run time, so
# the binaries do not name them: Mesa's GLX, EGL and drivers are added here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1, libgl1-mesa-dri")
# The capture tool's video is made by the ffmpeg program.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS ffmpeg)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

# `cmake --install BUILD --prefix PREFIX` after a build: the bundle as PREFIX/lib/tessera/Tessera.app,
# a "tessera" link to its executable in PREFIX/bin, the desktop entry in PREFIX/share/applications
# and the icon in PREFIX/share/icons/hicolor. The bundle is copied as built; only the desktop
# entry is written at install time, because only then is the prefix known.
install(DIRECTORY "${TESSERA_BUNDLE_DIR}" DESTINATION "lib/tessera" USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${TESSERA_ICON_THEME_DIR}" DESTINATION "share/icons")
install(CODE [[
  set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(link "${root}/bin/tessera")
  message(STATUS "Installing: ${link}")
  file(MAKE_DIRECTORY "${root}/bin")
  file(REMOVE "${link}")
  # Relative, so that the tree can be moved or staged with DESTDIR and still hold.
  file(CREATE_LINK "../lib/tessera/Tessera.app/Contents/MacOS/Tessera" "${link}" SYMBOLIC)
  set(entry "${root}/share/applications/com.brenvale.tessera.desktop")
  message(STATUS "Installing: ${entry}")
  execute_process(COMMAND "$<TARGET_FILE:tessera-desktop-entry>"
      "${CMAKE_INSTALL_PREFIX}/lib/tessera/Tessera.app/Contents/MacOS/Tessera" "${entry}"
    RESULT_VARIABLE written)
  if(NOT written EQUAL 0)
    message(FATAL_ERROR "The desktop entry could not be written to ${entry}")
  endif()
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}" "${entry}")
]])

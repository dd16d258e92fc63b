# Run by `cmake --install`: writes the files that depend on where the game is installed, and
# has the game draw its own icon at the sizes desktops ask for.
#   TL_PROGRAM  the built program   TL_SOURCE  the source tree
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(TL_EXEC "${CMAKE_INSTALL_PREFIX}/bin/timberline")
configure_file("${TL_SOURCE}/packaging/timberline.desktop.in" "${root}/share/applications/timberline.desktop" @ONLY)
message(STATUS "Installing: ${root}/share/applications/timberline.desktop")
foreach(size 32 48 64 128 256)
  set(dir "${root}/share/icons/hicolor/${size}x${size}/apps")
  file(MAKE_DIRECTORY "${dir}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
                          "${TL_PROGRAM}" icon "${dir}/timberline.png" --size ${size}
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "timberline could not draw its ${size} px icon: ${err}")
  endif()
  message(STATUS "Installing: ${dir}/timberline.png (drawn by the game)")
endforeach()

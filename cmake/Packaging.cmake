# Installation and the Debian package.
#
# The program loads its signature library at run time by bare name; the
# executable's RUNPATH points at the private library folder, so an installed
# tree works from any prefix and the current folder never takes part.
file(RELATIVE_PATH corvanta_bin_to_lib
  /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CORVANTA_LIBDIR})
foreach(program corvanta corvanta-scan)
  if(TARGET ${program})
    # The build tree gets the installed RUNPATH too: otherwise CMake pads it
    # with empty entries to rewrite at install, and the loader reads an
    # empty entry as the current folder.
    set_target_properties(${program} PROPERTIES
      INSTALL_RPATH "$ORIGIN/${corvanta_bin_to_lib}" BUILD_WITH_INSTALL_RPATH TRUE)
    # RUNPATH, not the older RPATH: LD_LIBRARY_PATH can still override it.
    target_link_options(${program} PRIVATE LINKER:--enable-new-dtags)
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
if(TARGET corvanta_scan_man_page)
  install(FILES ${CORVANTA_SCAN_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/res/corvanta.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 48)
  install(FILES ${PROJECT_SOURCE_DIR}/res/icons/corvanta-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME corvanta.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/res/icons/corvanta.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvanta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Corvanta developers <corvanta@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Finds acoustically identical music files")
set(CPACK_PACKAGE_DESCRIPTION
  "Corvanta signs the audio of every MP3 or Ogg Vorbis file in a folder tree, groups the files whose signatures are equal and keeps the largest file of each group as its original; the duplicates can then be deleted.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

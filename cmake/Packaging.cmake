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
if(TARGET corvanta_man_page)
  install(FILES ${CORVANTA_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# What software centres list: the AppStream id names the metainfo file, and
# the metainfo names the desktop entry.
set(CORVANTA_APP_ID example.corvanta.Corvanta)
configure_file(${PROJECT_SOURCE_DIR}/res/corvanta.metainfo.xml.in
  ${PROJECT_BINARY_DIR}/${CORVANTA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${CORVANTA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The licences of what is shipped, and the changelog, where Debian keeps them.
set(corvanta_changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${corvanta_changelog}
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${corvanta_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(corvanta_changelog ALL DEPENDS ${corvanta_changelog})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${corvanta_changelog}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/corvanta)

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
set(CPACK_PACKAGE_CONTACT "Corvanta developers <corvanta@users.noreply.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Finds acoustically identical music files")
# Lines of at most 80 characters, as Debian's tools want them.
set(CPACK_PACKAGE_DESCRIPTION "Corvanta signs the audio of every MP3 or Ogg Vorbis file in a folder tree,
groups the files whose signatures are equal and keeps the largest file of
each group as its original; the duplicates can then be deleted, and the
result saved as a report. corvanta-scan prints the same groups without a
window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# CPack's own dependency and debug-symbol steps would also add ldconfig to
# the maintainer scripts for the private signature library, which the loader
# never looks up in its cache. The same steps are done here instead: at cpack
# time the Depends field from dpkg-shlibdeps, and before the archive is made
# the binaries stripped, their symbols kept in separate files.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CORVANTA_PACKAGED_BINARIES
  ${CORVANTA_OUTPUT_DIR}/corvanta ${CORVANTA_OUTPUT_DIR}/corvanta-scan ${CORVANTA_OUTPUT_DIR}/libtrm.so)
configure_file(${CMAKE_CURRENT_LIST_DIR}/CPackProjectConfig.cmake.in
  ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripPackagedBinaries.cmake)
include(CPack)

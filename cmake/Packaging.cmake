# The Debian package: `cpack -G DEB` in a Release build folder gives
# kelvora_<version>_<arch>.deb with the program, its desktop entry, icons and
# AppStream metadata (installed by resources/), its manual page, copyright and
# changelog.

# Debian wants the changelog and the manual page compressed at the highest
# level and without a timestamp, so that the same text always gives the same bytes.
function(kelvora_gzip source output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  execute_process(COMMAND gzip -9n --stdout ${source} OUTPUT_FILE ${output} COMMAND_ERROR_IS_FATAL ANY)
endfunction()
kelvora_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/changelog.gz)
kelvora_gzip(${PROJECT_SOURCE_DIR}/packaging/kelvora.1 ${PROJECT_BINARY_DIR}/kelvora.1.gz)
install(FILES packaging/copyright ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kelvora)
install(FILES ${PROJECT_BINARY_DIR}/kelvora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME kelvora)
set(CPACK_PACKAGE_VENDOR Vandremo)
set(CPACK_PACKAGE_CONTACT "Vandremo <vandremo@kelvora.ch>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "build an HTML slideshow from a folder of photos")
set(CPACK_PACKAGE_DESCRIPTION
    "Kelvora builds a static HTML slideshow from a folder of photos, in four
steps: the slideshow folder, the cover page, a page for every picture, and
the test in a browser. The slideshow opens in any web browser from its
index.html and can be put on a web site as it is. The program speaks French.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories as Debian wants them, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://kelvora.ch/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own dialogs in the user's language, and rclone, which publishes the
# slideshow; the program runs without either, its "Publier" button disabled
# without rclone.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, rclone")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)

# The Debian package for installs through the package manager: the program in /usr/bin, its
# desktop file and icon; library dependencies come from dpkg-shlibdeps. Such an install cannot
# update itself (its folder is not the user's), the updater tells the user so.
install(TARGETS kellvio RUNTIME DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/paket/de.kellvio.station.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/paket/de.kellvio.station.svg DESTINATION share/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kellvio)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "kellvio-Team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "kellvio – Bestellannahme am PC")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

# The Debian package for installs through the package manager: the program in /usr/bin, its
# desktop file, icon, manual page, copyright and changelog; library dependencies come from
# dpkg-shlibdeps. Such an install cannot update itself (its folder is not the user's), the
# updater tells the user so. lintian's remaining remarks and why they stay: paket/lintian-overrides.
set(KELLVIO_PAKET_BETREUER "kellvio <kellvio@example.org>"
    CACHE STRING "Maintainer of the Debian package, \"Name <mail address>\"")

install(TARGETS kellvio RUNTIME DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/paket/de.kellvio.station.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/paket/de.kellvio.station.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/paket/copyright DESTINATION share/doc/kellvio)
install(FILES ${CMAKE_SOURCE_DIR}/paket/lintian-overrides DESTINATION share/lintian/overrides RENAME kellvio)

# Debian wants the manual page and the changelog compressed with gzip -9n (no name, no time stamp),
# so the package's bytes depend on its sources only.
string(TIMESTAMP kellvio_paket_datum "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${CMAKE_BINARY_DIR}/paket/changelog
     "kellvio (${PROJECT_VERSION}) stable; urgency=medium\n\n"
     "  * Release ${PROJECT_VERSION}.\n\n"
     " -- ${KELLVIO_PAKET_BETREUER}  ${kellvio_paket_datum}\n")
configure_file(${CMAKE_SOURCE_DIR}/paket/kellvio.1 ${CMAKE_BINARY_DIR}/paket/kellvio.1 COPYONLY)
foreach(datei changelog kellvio.1)
  execute_process(COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/paket/${datei})
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/paket/changelog.gz DESTINATION share/doc/kellvio)
install(FILES ${CMAKE_BINARY_DIR}/paket/kellvio.1.gz DESTINATION share/man/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kellvio)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KELLVIO_PAKET_BETREUER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KELLVIO_PAKET_BETREUER})
# CPack indents the lines after the summary itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "order station for restaurants
kellvio turns one PC at the counter into the order station of an online
ordering service: it rings for every new order until staff accept or decline
it, prints receipts on thermal printers, reminds of pre-orders and hands
finished orders to the cash register.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

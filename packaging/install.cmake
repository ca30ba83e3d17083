# What "cmake --install" puts where, and the Debian package made from it
# with CPack (scripts/package.sh).
include(GNUInstallDirs)

# Installing (and packaging) builds only what it installs; scripts/package.sh
# builds that first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(VAREMBRA_APP_ID example.varembra.RssSubmitter)
set(VAREMBRA_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/varembra-rss-submitter)

install(TARGETS rss-submitter RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The shipped data: the program copies rsssites.dat into the user's folder on
# its first start and opens help.htm from here.
install(FILES ${CMAKE_SOURCE_DIR}/rsssites.dat ${CMAKE_SOURCE_DIR}/help.htm DESTINATION ${VAREMBRA_SHARE_DIR})
if(EXISTS ${CMAKE_SOURCE_DIR}/pingservers.dat)
  install(FILES ${CMAKE_SOURCE_DIR}/pingservers.dat DESTINATION ${VAREMBRA_SHARE_DIR})
endif()

install(FILES ${CMAKE_SOURCE_DIR}/packaging/${VAREMBRA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${VAREMBRA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/${VAREMBRA_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 128)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/${VAREMBRA_APP_ID}-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${VAREMBRA_APP_ID}.png)
endforeach()

# The manual page, compressed as Debian keeps them.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(VAREMBRA_MAN_GZ ${CMAKE_BINARY_DIR}/rss-submitter.1.gz)
add_custom_command(OUTPUT ${VAREMBRA_MAN_GZ}
  COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_SOURCE_DIR}/packaging/rss-submitter.1 > ${VAREMBRA_MAN_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/rss-submitter.1 VERBATIM)
add_custom_target(manpage ALL DEPENDS ${VAREMBRA_MAN_GZ})
install(FILES ${VAREMBRA_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/varembra-rss-submitter)

# Only the program itself goes into the package; tests and benchmarks are
# built but never installed.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varembra-rss-submitter)
set(CPACK_PACKAGE_VENDOR Varembra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "submit an RSS feed to RSS directory sites")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Varembra Packaging <packaging@varembra.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.varembra.example/rss-submitter/")
# CPack puts the summary first and indents these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Varembra RSS Submitter helps the owner of an RSS feed get it listed in many
RSS directory sites. It is a small tabbed web browser with a side panel that
lists the directory sites and fills their submission forms with the feed's
category, address and contact e-mail.

The rss-submitter fill command fills one page without a window and prints
its fields as JSON, for scripts.")
set(CPACK_STRIP_FILES ON)
# The libraries the program links come from dpkg-shlibdeps; what it loads at
# run time is named here: the engine's helper process (which brings its
# resources), the SQLite driver and the SVG icon engine.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginecore6-bin, libqt6sql6-sqlite, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "adwaita-icon-theme")
include(CPack)

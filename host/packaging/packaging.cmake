# Installation on Linux desktops and the Debian package.
#   cmake --install BUILD [--prefix /usr]     cpack -G DEB (in BUILD)

set(ORRIM_APP_ID io.orrim-tools.desktop)

install(TARGETS orrim-tools RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${ORRIM_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The icon theme looks icons up by the name the .desktop entry gives.
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${ORRIM_ICON_DIR}/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${ORRIM_APP_ID}.png)
endforeach()

set(CPACK_PACKAGE_NAME orrim-tools)
set(CPACK_PACKAGE_VENDOR Veyra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Orrim Tools desktop app")
set(CPACK_PACKAGE_CONTACT Veyra)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER Veyra)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The shared libraries the executable links (WebKitGTK, GTK, Brotli, libmicrohttpd, …)
# are turned into package dependencies by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)

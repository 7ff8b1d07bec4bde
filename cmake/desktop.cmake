# Tarvel as an installed desktop program: the install rules (program, desktop entry, the .zqu file type,
# icons in the hicolor theme made from the suite's one logo, AppStream metainfo) and the Debian package
# CPack builds from the same rules.
if(NOT TARVEL_GTK)
  return()
endif()

include(GNUInstallDirs)

# One version for the program, its metainfo and its package: the one the program reports.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/core/site.h TARVEL_VERSION_LINE REGEX "kProductVersion = ")
string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" TARVEL_VERSION "${TARVEL_VERSION_LINE}")
set(TARVEL_APP_ID com.orvane.zqoffice)
set(TARVEL_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)

install(TARGETS tarvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TARVEL_PACKAGING}/${TARVEL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TARVEL_PACKAGING}/${TARVEL_APP_ID}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${TARVEL_APP_ID}.xml)
configure_file(${TARVEL_PACKAGING}/${TARVEL_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${TARVEL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${TARVEL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Icons: the logo the pages show, as the scalable icon and drawn at the sizes desktops ask for.
set(TARVEL_ICON_SOURCE ${CMAKE_SOURCE_DIR}/www/img/logo.svg)
set(TARVEL_ICON_DIR ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(TARVEL_ICONS)
foreach(size 16 22 24 32 48 64 128 256 512)
  set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${TARVEL_APP_ID}.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${icon} ${TARVEL_ICON_SOURCE}
    DEPENDS ${TARVEL_ICON_SOURCE}
    COMMENT "Icon ${size}x${size}")
  list(APPEND TARVEL_ICONS ${icon})
  install(FILES ${icon} DESTINATION ${TARVEL_ICON_DIR}/${size}x${size}/apps)
endforeach()
add_custom_target(tarvel_icons ALL DEPENDS ${TARVEL_ICONS})
install(FILES ${TARVEL_ICON_SOURCE} DESTINATION ${TARVEL_ICON_DIR}/scalable/apps RENAME ${TARVEL_APP_ID}.svg)

# The Debian package: `cpack` in the build folder writes tarvel_<version>_<arch>.deb. Its dependencies are
# the shared libraries the program links, found by dpkg-shlibdeps; desktops refresh their menus, file types
# and icon caches through the triggers of the packages that own those caches.
# The package takes what the build made (scripts/build.sh) rather than building the whole tree again first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvel)
set(CPACK_PACKAGE_VERSION ${TARVEL_VERSION})
set(CPACK_PACKAGE_VENDOR Orvane)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Offline office suite for documents, spreadsheets, presentations and PDFs")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tarvel writes documents, works out spreadsheets, makes and presents slide shows, and reads and marks up\n"
    "PDFs, in one window. It opens and saves Word, Excel, PowerPoint and PDF files and its own Universal\n"
    "pages (.zqu). Everything stays on this computer: nothing is uploaded and no network is needed.")
# The maintainer line is a placeholder until the project has an address for packaging questions.
set(CPACK_PACKAGE_CONTACT "Tarvel developers <tarvel@packaging.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Documents name Times New Roman, Arial and Courier New; Liberation's faces stand in at the same measures.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation2)
include(CPack)

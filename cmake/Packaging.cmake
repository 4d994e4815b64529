# Installation in the usual places and the Debian package (from a build configured with the
# prefix /usr, as scripts/check-package.sh makes it).
#   cmake --install build-release [--prefix DIR]
#   (cd build-release && cpack -G DEB)
# On Windows, one zip holding one folder: gridrace.exe, the text files and examples/.
#   cpack --preset windows
if(WIN32)
  include(cmake/WindowsPackage.cmake)
  return()
endif()

# Debian ships manual pages and changelogs compressed; gzip -n keeps the archive free of time
# stamps.
find_program(GZIP gzip REQUIRED)
function(gridrace_gzip input output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${GZIP} -9 -n -c ${input} > ${output}
    DEPENDS ${input}
    VERBATIM)
endfunction()
set(GRIDRACE_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/gridrace.1.gz)
gridrace_gzip(${PROJECT_SOURCE_DIR}/doc/gridrace.1 ${GRIDRACE_MAN_PAGE})

# The documentation folder: the user guide, the changelogs (the project's own and the package's), the
# copyright in Debian's machine-readable form and the notices of the test tracks' sources.
set(GRIDRACE_DEBIAN_VERSION ${PROJECT_VERSION}-1)
set(GRIDRACE_DEBIAN_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian)
configure_file(${PROJECT_SOURCE_DIR}/share/debian/changelog.in ${GRIDRACE_DEBIAN_CHANGELOG} @ONLY)
gridrace_gzip(${GRIDRACE_DEBIAN_CHANGELOG} ${GRIDRACE_DEBIAN_CHANGELOG}.gz)
gridrace_gzip(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)
# The user guide, not the README, which is for the source: compressed, as Debian compresses
# documents of more than 4 KB, with the pictures it shows beside it.
gridrace_gzip(${PROJECT_SOURCE_DIR}/doc/user-guide.md
              ${CMAKE_CURRENT_BINARY_DIR}/debian/user-guide.md.gz)
add_custom_target(gridrace_compressed_docs ALL
                  DEPENDS ${GRIDRACE_MAN_PAGE} ${GRIDRACE_DEBIAN_CHANGELOG}.gz
                          ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
                          ${CMAKE_CURRENT_BINARY_DIR}/debian/user-guide.md.gz)
set(GRIDRACE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/gridrace)
install(FILES ${GRIDRACE_DEBIAN_CHANGELOG}.gz ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
              ${CMAKE_CURRENT_BINARY_DIR}/debian/user-guide.md.gz
              ${PROJECT_SOURCE_DIR}/doc/twist-drive.png ${PROJECT_SOURCE_DIR}/doc/twist-race.png
              ${PROJECT_SOURCE_DIR}/share/debian/copyright ${PROJECT_SOURCE_DIR}/THIRD-PARTY.md
        DESTINATION ${GRIDRACE_DOC_DIR})

install(FILES ${GRIDRACE_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The shell completions, where Debian's bash, zsh and fish look for those of packages.
install(FILES ${PROJECT_SOURCE_DIR}/share/completions/gridrace.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME gridrace)
install(FILES ${PROJECT_SOURCE_DIR}/share/completions/_gridrace
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${PROJECT_SOURCE_DIR}/share/completions/gridrace.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
install(FILES ${PROJECT_SOURCE_DIR}/share/gridrace.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The icon in the hicolor theme, drawn as an SVG and at the sizes of share/icons.
install(FILES ${PROJECT_SOURCE_DIR}/share/icons/gridrace.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/share/icons/hicolor/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
# What software centres show.
configure_file(${PROJECT_SOURCE_DIR}/share/metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/${GRIDRACE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${GRIDRACE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The example tracks go beside the program's other data rather than under doc/, which minimal
# Debian systems often leave out when they install a package.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/gridrace/examples)

set(CPACK_PACKAGE_NAME gridrace)
set(CPACK_PACKAGE_VENDOR "gridrace developers")
set(CPACK_PACKAGE_CONTACT "${GRIDRACE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GRIDRACE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of the long description, wrapped as Debian likes them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "gridrace reads a race track drawn as characters (mapa11.txt), draws it as"
       "coloured squares, searches a route for a car under vector rules, lets the"
       "user trace the route back from the finish with the mouse, paints it red"
       "and writes it to vystup.out. A headless mode runs it without a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The run-time dependencies come from the shared libraries the binary links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

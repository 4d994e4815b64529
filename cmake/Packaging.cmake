# Installation in the usual places and the Debian package.
#   cmake --install build-release [--prefix DIR]
#   (cd build-release && cpack -G DEB)
# On Windows, one zip holding one folder: gridrace.exe, README.txt and examples/.
#   cpack --preset windows
if(WIN32)
  include(cmake/WindowsPackage.cmake)
  return()
endif()

# Debian ships manual pages compressed; gzip -n keeps the archive free of time stamps.
find_program(GZIP gzip REQUIRED)
set(GRIDRACE_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/gridrace.1.gz)
add_custom_command(
  OUTPUT ${GRIDRACE_MAN_PAGE}
  COMMAND ${GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/doc/gridrace.1 > ${GRIDRACE_MAN_PAGE}
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/gridrace.1
  VERBATIM)
add_custom_target(gridrace_man ALL DEPENDS ${GRIDRACE_MAN_PAGE})

install(FILES ${GRIDRACE_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/share/gridrace.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The example tracks go beside the program's other data rather than under doc/, which minimal
# Debian systems often leave out when they install a package.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/gridrace/examples)

set(CPACK_PACKAGE_NAME gridrace)
set(CPACK_PACKAGE_VENDOR "gridrace developers")
set(CPACK_PACKAGE_CONTACT "gridrace developers")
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
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The run-time dependencies come from the shared libraries the binary links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

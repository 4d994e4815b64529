# The Windows edition's zip: gridrace-VERSION-win64.zip, holding the folder gridrace-VERSION-win64
# with the standalone gridrace.exe, README.txt (the README with CR LF line ends, for Notepad) and
# the example tracks.
set(GRIDRACE_README_TXT ${CMAKE_CURRENT_BINARY_DIR}/README.txt)
file(READ ${PROJECT_SOURCE_DIR}/README.md _gridrace_readme)
string(REPLACE "\n" "\r\n" _gridrace_readme "${_gridrace_readme}")
file(WRITE ${GRIDRACE_README_TXT} "${_gridrace_readme}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
install(FILES ${GRIDRACE_README_TXT} DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME gridrace)
set(CPACK_PACKAGE_VENDOR "gridrace developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME gridrace-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

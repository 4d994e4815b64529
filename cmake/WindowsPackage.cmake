# The Windows edition's zip: gridrace-VERSION-win64.zip, holding the folder gridrace-VERSION-win64
# with the standalone gridrace.exe, README.txt for Windows users, the licence and the notices,
# and the example tracks, each in a folder of its own with gridrace.cmd, which runs the program
# there. The text files have CR LF line ends, for Notepad and cmd.

# Writes `input` (LF line ends) to `output` with CR LF line ends; with CONFIGURE, @VARIABLE@ in it
# is replaced first.
function(gridrace_crlf_file input output)
  cmake_parse_arguments(PARSE_ARGV 2 arg "CONFIGURE" "" "")
  file(READ ${input} text)
  if(arg_CONFIGURE)
    string(CONFIGURE "${text}" text @ONLY)
  endif()
  # Written only when it changes; the configuring of it leaves any @ in it alone.
  string(REPLACE "@" "@at@" text "${text}")
  set(at "@")
  file(CONFIGURE OUTPUT ${output} CONTENT "${text}" @ONLY NEWLINE_STYLE CRLF)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
endfunction()

set(windows_text ${CMAKE_CURRENT_BINARY_DIR}/windows-text)
gridrace_crlf_file(${PROJECT_SOURCE_DIR}/share/windows/README.txt.in ${windows_text}/README.txt
                   CONFIGURE)
gridrace_crlf_file(${PROJECT_SOURCE_DIR}/LICENSE ${windows_text}/LICENSE.txt)
gridrace_crlf_file(${PROJECT_SOURCE_DIR}/THIRD-PARTY.md ${windows_text}/THIRD-PARTY.txt)
gridrace_crlf_file(${PROJECT_SOURCE_DIR}/share/windows/examples-README.txt
                   ${windows_text}/examples/README.txt)
gridrace_crlf_file(${PROJECT_SOURCE_DIR}/share/windows/gridrace.cmd ${windows_text}/gridrace.cmd)
install(FILES ${windows_text}/README.txt ${windows_text}/LICENSE.txt ${windows_text}/THIRD-PARTY.txt
        DESTINATION .)
install(FILES ${windows_text}/examples/README.txt DESTINATION examples)
# Each example's files as they are, and gridrace.cmd beside them.
file(GLOB example_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*)
foreach(dir IN LISTS example_dirs)
  if(IS_DIRECTORY ${dir})
    cmake_path(GET dir FILENAME example)
    install(DIRECTORY ${dir}/ DESTINATION examples/${example})
    install(FILES ${windows_text}/gridrace.cmd DESTINATION examples/${example})
  endif()
endforeach()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME gridrace)
set(CPACK_PACKAGE_VENDOR "gridrace developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME gridrace-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The program is stripped when it is linked (see src/).
set(CPACK_STRIP_FILES OFF)
# The zip is packed again from the same folder so that it holds no time, owner or order of a
# build or a checkout: the release's time in every entry (as DOS time, in UTC, and no other),
# the same modes, the names sorted. Two packings of one build give the same bytes.
find_program(GRIDRACE_ZIP zip REQUIRED)
set(GRIDRACE_REPACK_SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/repack-zip.cmake)
file(CONFIGURE OUTPUT ${GRIDRACE_REPACK_SCRIPT} CONTENT [[
set(top "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
cmake_path(GET top PARENT_PATH staging)
cmake_path(GET top FILENAME name)
execute_process(COMMAND chmod -R u=rwX,go=rX "${top}" COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${staging}" "${top}/*")
list(APPEND entries "${name}")
list(SORT entries)
list(JOIN entries "
" listing)
file(WRITE "${staging}/zip-entries.txt" "${listing}
")
execute_process(COMMAND touch -h -d @@GRIDRACE_RELEASE_EPOCH@ ${entries}
                WORKING_DIRECTORY "${staging}" COMMAND_ERROR_IS_FATAL ANY)
foreach(zip IN LISTS CPACK_PACKAGE_FILES)
  file(REMOVE "${zip}")
  execute_process(COMMAND env TZ=UTC "@GRIDRACE_ZIP@" -X -q -9 "${zip}" -@
                  INPUT_FILE "${staging}/zip-entries.txt" WORKING_DIRECTORY "${staging}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
]] @ONLY)
set(CPACK_POST_BUILD_SCRIPTS ${GRIDRACE_REPACK_SCRIPT})
include(CPack)

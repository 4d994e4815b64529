# The libraries of the Windows edition that Debian does not package for mingw-w64, SDL2 and
# libpng, built once from Debian's source packages into a cache folder outside the source tree
# (scripts/build-mingw-deps.sh) and found there. Later builds and clones reuse the folder.
set(GRIDRACE_SDL2_VERSION 2.26.5)
set(GRIDRACE_LIBPNG_VERSION 1.6.39)

if(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(_gridrace_cache "$ENV{XDG_CACHE_HOME}")
else()
  set(_gridrace_cache "$ENV{HOME}/.cache")
endif()
set(GRIDRACE_MINGW_DEPS_DIR
    "${_gridrace_cache}/gridrace/mingw-deps/sdl2-${GRIDRACE_SDL2_VERSION}-libpng-${GRIDRACE_LIBPNG_VERSION}"
    CACHE PATH "Where SDL2 and libpng for the Windows build are built and found")

if(NOT EXISTS "${GRIDRACE_MINGW_DEPS_DIR}/.complete")
  message(STATUS "Building SDL2 ${GRIDRACE_SDL2_VERSION} and libpng ${GRIDRACE_LIBPNG_VERSION} "
                 "for Windows into ${GRIDRACE_MINGW_DEPS_DIR} (a few minutes, once)")
  execute_process(
    COMMAND sh "${PROJECT_SOURCE_DIR}/scripts/build-mingw-deps.sh" "${GRIDRACE_MINGW_DEPS_DIR}"
            "${CMAKE_TOOLCHAIN_FILE}" ${GRIDRACE_SDL2_VERSION} ${GRIDRACE_LIBPNG_VERSION}
    RESULT_VARIABLE _gridrace_deps_result)
  if(NOT _gridrace_deps_result EQUAL 0)
    message(FATAL_ERROR "scripts/build-mingw-deps.sh failed")
  endif()
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${GRIDRACE_MINGW_DEPS_DIR}")

# The browser build: emscripten's own toolchain file, found through the em++ on PATH, so that
# no installation folder is written down here.
find_program(GRIDRACE_EMXX em++ REQUIRED)
get_filename_component(_gridrace_emxx "${GRIDRACE_EMXX}" REALPATH)
get_filename_component(_gridrace_emroot "${_gridrace_emxx}" DIRECTORY)
include("${_gridrace_emroot}/cmake/Modules/Platform/Emscripten.cmake")

# emcc's link runs JavaScript tools that need the acorn parser. Debian's own node finds it in
# its module folder; another node does not look there, so the link is told where it is.
find_path(GRIDRACE_NODE_MODULES acorn PATHS /usr/share/nodejs /usr/lib/nodejs NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
if(GRIDRACE_NODE_MODULES)
  set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${GRIDRACE_NODE_MODULES}")
endif()

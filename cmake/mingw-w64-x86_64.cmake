# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (the posix thread model, which
# the C++ standard library's threads need). The C and C++ run-times, libstdc++ and winpthread are
# linked statically, so that gridrace.exe needs no DLL but Windows' own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GRIDRACE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GRIDRACE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GRIDRACE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${GRIDRACE_MINGW_TRIPLET}-windres)

# Libraries and headers for the target only; programs are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${GRIDRACE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# zlib as the static library, not its DLL import library.
set(ZLIB_USE_STATIC_LIBS ON)

# Cross-build for Windows x86-64 with the posix-thread mingw-w64 toolchain
# (std::thread without extra DLLs). The prefix holding the libraries built by
# scripts/build-windows-deps comes in as KOLVO_WIN_DEPS (cache variable or
# environment); tests run through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KOLVO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KOLVO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KOLVO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KOLVO_MINGW_TRIPLE}-windres)

if(NOT KOLVO_WIN_DEPS AND DEFINED ENV{KOLVO_WIN_DEPS})
  set(KOLVO_WIN_DEPS "$ENV{KOLVO_WIN_DEPS}")
endif()
# try_compile projects re-read this file; hand the prefix on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KOLVO_WIN_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${KOLVO_MINGW_TRIPLE})
if(KOLVO_WIN_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${KOLVO_WIN_DEPS}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives only: the program must be a single file.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
# Every program, tests included, runs without the compiler's runtime DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(KOLVO_WINE NAMES wine wine64)
if(KOLVO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KOLVO_WINE})
endif()

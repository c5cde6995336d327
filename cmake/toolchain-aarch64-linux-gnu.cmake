# Cross-build for Linux on arm64 (aarch64: a Raspberry Pi with a 64-bit OS)
# with Debian's cross compiler (g++-aarch64-linux-gnu). The libraries come
# from a sysroot of Debian's arm64 packages made by scripts/build-arm64-sysroot,
# passed in as KOLVO_ARM64_SYSROOT (cache variable or environment); tests run
# through qemu-user with that sysroot as the root of the programs' libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(KOLVO_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${KOLVO_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KOLVO_CROSS_TRIPLE}-g++)

if(NOT KOLVO_ARM64_SYSROOT AND DEFINED ENV{KOLVO_ARM64_SYSROOT})
  set(KOLVO_ARM64_SYSROOT "$ENV{KOLVO_ARM64_SYSROOT}")
endif()
if(NOT KOLVO_ARM64_SYSROOT)
  message(FATAL_ERROR "KOLVO_ARM64_SYSROOT is not set: scripts/build-arm64-sysroot prints it")
endif()
# try_compile projects re-read this file; hand the sysroot on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KOLVO_ARM64_SYSROOT)

set(CMAKE_SYSROOT ${KOLVO_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH ${KOLVO_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE ${KOLVO_CROSS_TRIPLE})
# The Debian architecture of the package (cmake/Packaging.cmake).
set(KOLVO_DEB_ARCH arm64)

find_program(KOLVO_QEMU NAMES qemu-aarch64 qemu-aarch64-static)
if(KOLVO_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KOLVO_QEMU} -L ${KOLVO_ARM64_SYSROOT})
endif()

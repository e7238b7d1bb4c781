# Cross build for Windows with Debian's mingw-w64, 32-bit (i686, the system's own target) or
# 64-bit (x86_64):
#   cmake --preset win32        (CMakePresets.json; win64 for 64 bit), or by hand:
#   cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw.cmake \
#     -DERN_MINGW_ARCH=i686
# (The Qt window and the benchmarks, which have no Windows build here, are left out by themselves.)
# The posix thread model of the compiler gives std::thread and std::mutex; everything, libgcc,
# libstdc++ and winpthread included, is linked statically, so each .exe runs on its own.
if(NOT ERN_MINGW_ARCH MATCHES "^(i686|x86_64)$")
  message(FATAL_ERROR "ERN_MINGW_ARCH must be i686 or x86_64 (is \"${ERN_MINGW_ARCH}\")")
endif()
# The compiler checks are projects of their own, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ERN_MINGW_ARCH)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${ERN_MINGW_ARCH})

set(ERN_MINGW_TRIPLET ${ERN_MINGW_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${ERN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ERN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ERN_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ERN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The test programs run under the Wine of their kind: 32-bit Wine (Debian's wine32 of the i386
# architecture) or wine64. ctest and add_test put the emulator in front of each of them.
if(ERN_MINGW_ARCH STREQUAL "i686")
  find_program(ERN_WINE NAMES wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
else()
  find_program(ERN_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
  find_program(ERN_WINE NAMES wine64 wine)
endif()
if(ERN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ERN_WINE})
endif()

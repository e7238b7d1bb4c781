# Cross build for 32-bit Windows with Debian's mingw-w64 (g++-mingw-w64-i686).
#   cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake
# (The Qt window and the benchmarks, which have no Windows build here, are left out by themselves.)
# The posix thread model of the compiler gives std::thread and std::mutex; everything, libgcc,
# libstdc++ and winpthread included, is linked statically, so each .exe runs on its own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ERN_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ERN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ERN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ERN_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ERN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under 32-bit Wine (Debian's wine32 of the i386 architecture): ctest and
# add_test put the emulator in front of each of them.
find_program(ERN_WINE32 NAMES wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(ERN_WINE32)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ERN_WINE32})
endif()

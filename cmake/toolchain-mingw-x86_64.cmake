# cmake/toolchain-mingw.cmake for 64-bit Windows, under the name that older build folders name.
set(ERN_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)

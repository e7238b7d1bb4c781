# cmake/toolchain-mingw.cmake for 32-bit Windows, under the name that older build folders name.
set(ERN_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)

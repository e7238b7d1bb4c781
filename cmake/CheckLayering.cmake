# The layering of the sources, checked by the test `layering`:
#   cmake -DERN_SOURCE_ROOT=<source folder> -P cmake/CheckLayering.cmake
# Every folder includes headers of its own layer and of the layers below only:
#   files <- exchanges <- sorting <- the front ends (batch/, app/, win32/; the windows share ui/)
# The libraries' include directories cannot hold this: all sources include "folder/name.h" from
# the one source folder. A header of a layer above, or of tests/, is reported with its place.
cmake_minimum_required(VERSION 3.25)
set(core files exchanges sorting)
set(allowed_files files)
set(allowed_exchanges files exchanges)
set(allowed_sorting ${core})
set(allowed_batch ${core} batch)
set(allowed_ui ${core} ui)
set(allowed_app ${core} ui app)
set(allowed_win32 ${core} ui win32)

set(violations "")
foreach(folder files exchanges sorting batch ui app win32)
  if(NOT IS_DIRECTORY ${ERN_SOURCE_ROOT}/${folder})
    continue()
  endif()
  file(GLOB_RECURSE sources ${ERN_SOURCE_ROOT}/${folder}/*.h ${ERN_SOURCE_ROOT}/${folder}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^/\"]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^/\"]+)/.*" "\\1" included "${line}")
      if(IS_DIRECTORY ${ERN_SOURCE_ROOT}/${included} AND NOT included IN_LIST allowed_${folder})
        file(RELATIVE_PATH place ${ERN_SOURCE_ROOT} ${source})
        string(STRIP "${line}" line)
        string(APPEND violations "  ${place}: ${line} (${included}/ is not below ${folder}/)\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "includes against the layering:\n${violations}")
endif()
message(STATUS "layering: every folder includes its own layer and those below it only")

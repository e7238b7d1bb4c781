# The layering of the sources, checked by the test `layering`:
#   cmake -DERN_SOURCE_ROOT=<source folder> -P cmake/CheckLayering.cmake
# Every folder includes headers of its own layer and of the layers below only. The layers are
# what the folders' own CMakeLists.txt say: a folder that makes a library `ern_<...>`
# (add_library) may include the folders of the libraries it links (target_link_libraries), and
# theirs in turn:
#   files <- exchanges <- sorting <- the front ends (batch/, app/, win32/; the windows share ui/)
# The libraries' include directories cannot hold this: all sources include "folder/name.h" from
# the one source folder. A header of a layer above, or of tests/, is reported with its place; so is
# a folder of sources that makes no library, since nothing would say where it stands.
cmake_minimum_required(VERSION 3.25)

# Folders that are not layers of the program: its tests, tools, packages and data.
set(not_layers tests benchmarks fuzz cmake scripts packaging docs sample)

# The library each folder makes, and the libraries each library links.
file(GLOB entries RELATIVE ${ERN_SOURCE_ROOT} ${ERN_SOURCE_ROOT}/*)
set(folders "")
set(problems "")
foreach(folder ${entries})
  if(NOT IS_DIRECTORY ${ERN_SOURCE_ROOT}/${folder} OR folder IN_LIST not_layers OR
     folder MATCHES "^(build|\\.)")
    continue()
  endif()
  file(GLOB sources ${ERN_SOURCE_ROOT}/${folder}/*.h ${ERN_SOURCE_ROOT}/${folder}/*.cpp)
  if(NOT sources)
    continue()
  endif()
  set(lists ${ERN_SOURCE_ROOT}/${folder}/CMakeLists.txt)
  set(text "")
  if(EXISTS ${lists})
    file(READ ${lists} text)
  endif()
  string(REGEX MATCHALL "add_library\\([ \t\r\n]*ern_[A-Za-z0-9_]+" made "${text}")
  if(NOT made)
    string(APPEND problems "  ${folder}/: sources, but no library ern_... of its own: its layer is unknown\n")
    continue()
  endif()
  list(APPEND folders ${folder})
  foreach(entry ${made})
    string(REGEX REPLACE "add_library\\([ \t\r\n]*" "" library "${entry}")
    set(folder_of_${library} ${folder})
  endforeach()
  # Every library linked from this folder's lists, whatever target links it.
  string(REGEX MATCHALL "target_link_libraries\\([^)]*\\)" links "${text}")
  set(linked_${folder} "")
  foreach(link ${links})
    string(REGEX MATCHALL "ern_[A-Za-z0-9_]+" names "${link}")
    list(APPEND linked_${folder} ${names})
  endforeach()
endforeach()

# What each folder may include: itself, and the folders of what it links, transitively.
foreach(folder ${folders})
  set(allowed_${folder} ${folder})
  set(todo ${linked_${folder}})
  while(todo)
    list(POP_FRONT todo library)
    set(below "${folder_of_${library}}")
    if(below AND NOT below IN_LIST allowed_${folder})
      list(APPEND allowed_${folder} ${below})
      list(APPEND todo ${linked_${below}})
    endif()
  endwhile()
endforeach()

foreach(folder ${folders})
  file(GLOB_RECURSE sources ${ERN_SOURCE_ROOT}/${folder}/*.h ${ERN_SOURCE_ROOT}/${folder}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^/\"]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^/\"]+)/.*" "\\1" included "${line}")
      if(IS_DIRECTORY ${ERN_SOURCE_ROOT}/${included} AND NOT included IN_LIST allowed_${folder})
        file(RELATIVE_PATH place ${ERN_SOURCE_ROOT} ${source})
        string(STRIP "${line}" line)
        string(APPEND problems "  ${place}: ${line} (${included}/ is not below ${folder}/)\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "includes against the layering:\n${problems}")
endif()
list(JOIN folders ", " checked)
message(STATUS "layering: ${checked}: every folder includes its own layer and those below it only")

# The short run of the fuzz targets (ERN_FUZZ), CI's: the libFuzzer targets of fuzz/, a project of
# its own that clang 16 builds (ExternalProject, in <build>/fuzz, as part of this build), each a
# test labelled fuzz. A test replays the target's corpus (fuzz/corpus/<target>: seeds and what
# earlier runs found) first, then fuzzes for 20 s, the whole run, which has the most to find (a
# failure at one call among thousands), for 90 s. What it finds goes to <build>/fuzz/corpus-<target>
# (scripts/fuzz.sh --save merges such finds into fuzz/corpus), a failure's input to
# <build>/fuzz/crash-*. scripts/fuzz.sh runs them longer.
include_guard(GLOBAL)
include(ExternalProject)

# clang 14 stops with an internal error on the code-page literals (files/texts.h); 16 builds them.
find_program(ERN_CLANGXX clang++-16 REQUIRED)
set(fuzz_build ${CMAKE_BINARY_DIR}/fuzz)
ExternalProject_Add(ern_fuzz
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/fuzz
  BINARY_DIR ${fuzz_build}
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${ERN_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)

file(GLOB fuzz_sources ${PROJECT_SOURCE_DIR}/fuzz/*_fuzz.cpp)
foreach(source ${fuzz_sources})
  get_filename_component(target ${source} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" target ${target})
  set(seconds 20)
  if(target STREQUAL "run")
    set(seconds 90)
  endif()
  file(MAKE_DIRECTORY ${fuzz_build}/corpus-${target})
  add_test(NAME fuzz/${target}
           COMMAND ${fuzz_build}/fuzz_${target} -max_total_time=${seconds} -max_len=8192
                   -print_final_stats=1 -artifact_prefix=${fuzz_build}/
                   ${fuzz_build}/corpus-${target} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${target})
  math(EXPR timeout "${seconds} + 300")
  set_tests_properties(fuzz/${target} PROPERTIES LABELS fuzz TIMEOUT ${timeout})
endforeach()

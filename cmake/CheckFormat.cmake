# The test `format` (ERN_CHECK_FORMAT): every C++ source that git tracks is formatted as
# .clang-format has it. Lists the files that are not and fails.
#   cmake -DERN_SOURCE_ROOT=<repository> [-DERN_CLANG_FORMAT=<clang-format>] -P CheckFormat.cmake
# scripts/check-format.sh runs it too, and formats the sources in place with --fix.
if(NOT ERN_CLANG_FORMAT)
  set(ERN_CLANG_FORMAT clang-format)
endif()

execute_process(COMMAND git ls-files *.cpp *.h WORKING_DIRECTORY ${ERN_SOURCE_ROOT}
                OUTPUT_VARIABLE sources RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "git ls-files failed in ${ERN_SOURCE_ROOT}: the check needs a git checkout")
endif()
string(REGEX REPLACE "\n$" "" sources "${sources}")
string(REPLACE "\n" ";" sources "${sources}")
list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "no C++ sources in ${ERN_SOURCE_ROOT}")
endif()

# One clang-format for all: it reads every file and names each place that differs.
execute_process(COMMAND ${ERN_CLANG_FORMAT} --dry-run -Werror ${sources}
                WORKING_DIRECTORY ${ERN_SOURCE_ROOT} RESULT_VARIABLE status
                ERROR_VARIABLE places)
if(NOT status EQUAL 0)
  string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: error: code should be clang-formatted" lines
               "${places}")
  set(unformatted)
  foreach(line ${lines})
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error: .*" "" file "${line}")
    list(APPEND unformatted "  ${file}")
  endforeach()
  list(REMOVE_DUPLICATES unformatted)
  if(NOT unformatted)
    message(FATAL_ERROR "${ERN_CLANG_FORMAT} failed:\n${places}")
  endif()
  list(JOIN unformatted "\n" unformatted)
  message(FATAL_ERROR "not formatted as .clang-format has it (scripts/check-format.sh --fix):\n"
                      "${unformatted}")
endif()
message(STATUS "${count} sources formatted")

# Every target of the project builds with the same warnings. Warnings as errors (ERN_WERROR) is the
# developers' and CI's setting: a user's build must not fail on a compiler's opinion.
function(ern_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(ERN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # g++ 12 at -O3 (Release) reports std::string's own copies as overlapping (GCC bug 105329, a
  # false -Wrestrict); 13 no longer does.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

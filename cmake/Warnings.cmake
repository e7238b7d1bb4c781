# Every target of the project builds with the same warnings, and a warning is an error.
function(ern_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()

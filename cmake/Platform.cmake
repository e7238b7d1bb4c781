# Which sources belong to the platform being built. A source of one platform's own is marked by its
# name (a_posix.cpp, a_posix_test.cpp, a_win32.cpp, a_win32_test.cpp) or by the folder it lies in
# (posix/, win32/); every other source is common to all.
#   ern_platform_sources(<list variable>)
# keeps the common sources of the list and those of this build's platform (Windows: win32, any
# other: posix), and drops the rest.
include_guard(GLOBAL)

function(ern_platform_sources list_var)
  if(WIN32)
    set(other posix)
  else()
    set(other win32)
  endif()
  set(sources ${${list_var}})
  # The folder is matched as the file's own folder only: a checkout below some ".../win32/..."
  # keeps its sources.
  list(FILTER sources EXCLUDE REGEX "(_${other}(_test)?\\.cpp|/${other}/[^/]*)$")
  set(${list_var} ${sources} PARENT_SCOPE)
endfunction()

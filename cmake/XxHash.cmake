# xxHash, Debian's libxxhash-dev, used header-only (XXH_INLINE_ALL): no library to link, so the
# mingw-w64 builds take the same header. It is copied into the build tree rather than adding
# /usr/include to a cross compiler's search path, which would put Linux's own headers before its.
#   ern_use_xxhash(TARGET)
function(ern_use_xxhash target)
  find_file(ERN_XXHASH_HEADER xxhash.h PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ERN_XXHASH_HEADER)
    message(FATAL_ERROR "xxhash.h not found: install libxxhash-dev (scripts/install-deps.sh)")
  endif()
  set(dir ${CMAKE_BINARY_DIR}/xxhash)
  configure_file(${ERN_XXHASH_HEADER} ${dir}/xxhash.h COPYONLY)
  target_include_directories(${target} SYSTEM PRIVATE ${dir})
endfunction()

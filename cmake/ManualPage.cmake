# ern_manual_page(FILE): installs the manual page FILE (e.g. ern-batch.1, beside the calling
# CMakeLists.txt) into its section of CMAKE_INSTALL_MANDIR, compressed as Debian keeps manual
# pages (gzip -9n: no name or time stamp, the same bytes every build). Windows has no manual pages.
function(ern_manual_page file)
  if(WIN32)
    return()
  endif()
  string(REGEX MATCH "[^.]+$" section ${file})
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${file}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${source} ${compressed}
    DEPENDS ${source} VERBATIM)
  add_custom_target(manual-${file} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

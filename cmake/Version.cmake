# The version of the project, project(ern VERSION ...), as the programs show it.
#
# ern_version: the header ern_version.h (ERN_VERSION "0.1.0" and its parts as numbers), for the
# sources and for resource scripts (windres reads it with the C preprocessor).
configure_file(${CMAKE_CURRENT_LIST_DIR}/ern_version.h.in ${PROJECT_BINARY_DIR}/generated/ern_version.h
               @ONLY)
add_library(ern_version INTERFACE)
target_include_directories(ern_version INTERFACE ${PROJECT_BINARY_DIR}/generated)

set(ERN_VERSION_RC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/version.rc.in)

# ern_version_resource(TARGET DESCRIPTION text): Windows' version resource of the program TARGET
# (what Explorer shows under Properties, Details), from the same version; nothing elsewhere. A
# program with a resource script of its own takes this one beside it: the linker joins them.
function(ern_version_resource target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION" "")
  if(NOT WIN32)
    return()
  endif()
  if(NOT arg_DESCRIPTION)
    message(FATAL_ERROR "ern_version_resource(${target}): DESCRIPTION is missing")
  endif()
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  set(ERN_RC_DESCRIPTION "${arg_DESCRIPTION}")
  set(ERN_RC_NAME "${output_name}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${ERN_VERSION_RC_TEMPLATE} ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

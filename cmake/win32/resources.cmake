# Windows resources every program of the project carries: its version
# information and its manifest. Included by cmake/Osterlin.cmake when
# building for Windows.
enable_language(RC)

# VERSIONINFO wants four numbers; the project gives up to three.
set(_osterlin_version_parts)
foreach(_part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${_part}}" STREQUAL "")
    list(APPEND _osterlin_version_parts 0)
  else()
    list(APPEND _osterlin_version_parts ${PROJECT_VERSION_${_part}})
  endif()
endforeach()
list(JOIN _osterlin_version_parts "," OSTERLIN_VERSION_COMMAS)
list(JOIN _osterlin_version_parts "." OSTERLIN_VERSION_QUAD)

set(OSTERLIN_RESOURCE_TEMPLATES ${CMAKE_CURRENT_LIST_DIR})

# osterlin_program_resources(TARGET DESCRIPTION text [WINDOWED])
# Gives TARGET (made as TARGET.exe) version information and a manifest:
# UTF-8 as its ANSI code page, run as the invoking user, the supported
# systems, and for a WINDOWED program awareness of the system's DPI (its
# layout scales by the form font's text height, which is only right when the
# DPI reaches the program unvirtualised).
function(osterlin_program_resources target)
  cmake_parse_arguments(ARG "WINDOWED" "DESCRIPTION" "" ${ARGN})
  set(OSTERLIN_RESOURCE_NAME ${target})
  set(OSTERLIN_RESOURCE_DESCRIPTION "${ARG_DESCRIPTION}")
  set(OSTERLIN_MANIFEST_DPI_AWARE "")
  if(ARG_WINDOWED)
    set(OSTERLIN_MANIFEST_DPI_AWARE "\n      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>")
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(OSTERLIN_RESOURCE_MANIFEST ${dir}/${target}.manifest)
  configure_file(${OSTERLIN_RESOURCE_TEMPLATES}/program.manifest.in ${OSTERLIN_RESOURCE_MANIFEST} @ONLY)
  configure_file(${OSTERLIN_RESOURCE_TEMPLATES}/program.rc.in ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  # The resource compiler's dependency scan does not see files named in the .rc.
  set_source_files_properties(${dir}/${target}.rc PROPERTIES
    OBJECT_DEPENDS ${OSTERLIN_RESOURCE_MANIFEST})
endfunction()

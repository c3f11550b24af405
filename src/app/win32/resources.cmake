# Windows resources of Osterlin.exe: the form's layout (RCDATA "TFORM1"), the
# program's icon, its version information and its manifest. Included by
# src/app/CMakeLists.txt when building for Windows, after target Osterlin
# exists and OSTERLIN_FORM_LAYOUT and OSTERLIN_ICON name the layout and the
# icon files.
enable_language(RC)

if(NOT OSTERLIN_FORM_LAYOUT OR NOT OSTERLIN_ICON)
  message(FATAL_ERROR "OSTERLIN_FORM_LAYOUT and OSTERLIN_ICON must name the layout and the icon")
endif()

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

set(OSTERLIN_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/Osterlin.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/Osterlin.manifest.in ${OSTERLIN_MANIFEST} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/Osterlin.rc.in ${CMAKE_CURRENT_BINARY_DIR}/Osterlin.rc
               @ONLY)

target_sources(Osterlin PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/Osterlin.rc)
# The resource compiler's dependency scan does not see files named in the .rc.
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/Osterlin.rc PROPERTIES
  OBJECT_DEPENDS "${OSTERLIN_FORM_LAYOUT};${OSTERLIN_ICON};${OSTERLIN_MANIFEST}")
# A GUI program: no console window opens beside the progress window.
set_target_properties(Osterlin PROPERTIES WIN32_EXECUTABLE TRUE)

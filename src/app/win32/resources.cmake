# Windows resources of Osterlin.exe: the form's layout (RCDATA "TFORM1") and
# the program's icon, plus the version information and manifest that every
# program of the project carries. Included by src/app/CMakeLists.txt when
# building for Windows, after target Osterlin exists and OSTERLIN_FORM_LAYOUT
# and OSTERLIN_ICON name the layout and the icon files.
if(NOT OSTERLIN_FORM_LAYOUT OR NOT OSTERLIN_ICON)
  message(FATAL_ERROR "OSTERLIN_FORM_LAYOUT and OSTERLIN_ICON must name the layout and the icon")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/Osterlin.rc.in ${CMAKE_CURRENT_BINARY_DIR}/Osterlin.rc
               @ONLY)

target_sources(Osterlin PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/Osterlin.rc)
# The resource compiler's dependency scan does not see files named in the .rc.
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/Osterlin.rc PROPERTIES
  OBJECT_DEPENDS "${OSTERLIN_FORM_LAYOUT};${OSTERLIN_ICON}")
osterlin_program_resources(Osterlin DESCRIPTION "${PROJECT_DESCRIPTION}" WINDOWED)
# A GUI program: no console window opens beside the progress window.
set_target_properties(Osterlin PROPERTIES WIN32_EXECUTABLE TRUE)

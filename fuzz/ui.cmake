# The layout reader: the parser, and a form built from whatever parses, on the
# headless backend. Built from the sources, as the fuzz build has no GUI.
set(_ui ${PROJECT_SOURCE_DIR}/src/ui)
osterlin_add_fuzzer(layout
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/ui_layout.cpp
    ${_ui}/application.cpp
    ${_ui}/component.cpp
    ${_ui}/controls.cpp
    ${_ui}/form.cpp
    ${_ui}/form_layout.cpp
    ${_ui}/layout_parser.cpp
    ${_ui}/paint.cpp
    ${_ui}/headless/headless_backend.cpp)

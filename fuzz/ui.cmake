# The layout reader: the parser, and a form built from whatever parses, on the
# headless backend.
osterlin_add_fuzzer(layout SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui_layout.cpp
  LIBS osterlin_ui_testing)

# manifest.json's total spliced into any text the JSON library reads as an
# object, and layout.json read back from the text it is written as.
osterlin_add_fuzzer(package SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/package_fuzz.cpp
  LIBS osterlin_package osterlin_json)

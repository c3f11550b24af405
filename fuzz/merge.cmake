# The merge engine against the plain model of its byte rules.
osterlin_add_fuzzer(merge SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/merge_fuzz.cpp
  LIBS osterlin_livery osterlin_merge_testing osterlin_files_testing)
# The livery reader against a plain reading of a text's lines.
osterlin_add_fuzzer(livery SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/livery_fuzz.cpp
  LIBS osterlin_livery osterlin_merge_testing osterlin_files_testing)
# --add and --remove: an add that a second add leaves alone and its removes undo.
osterlin_add_fuzzer(livery_edit SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/livery_edit_fuzz.cpp
  LIBS osterlin_livery osterlin_files_testing)

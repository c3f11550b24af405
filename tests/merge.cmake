# cfgmerge end to end. Under the Windows build the same script runs
# cfgmerge.exe through Wine on real folders (it makes its own prefix).
set(merge_e2e ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
add_test(NAME cfgmerge_e2e
  COMMAND bash ${merge_e2e}/merge_cfgmerge.sh $<TARGET_FILE:cfgmerge> ${PROJECT_SOURCE_DIR}/examples)
set_tests_properties(cfgmerge_e2e PROPERTIES TIMEOUT 300)
if(NOT CMAKE_CROSSCOMPILING)
  # Killing at random moments needs POSIX signals: Linux only.
  add_test(NAME cfgmerge_crash COMMAND bash ${merge_e2e}/merge_crash.sh $<TARGET_FILE:cfgmerge>)
  set_tests_properties(cfgmerge_crash PROPERTIES TIMEOUT 300)
endif()

# cfgmerge end to end. Under the Windows build the same script runs
# cfgmerge.exe through Wine on real folders (it makes its own prefix).
set(merge_e2e ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
add_test(NAME cfgmerge_e2e
  COMMAND bash ${merge_e2e}/merge_cfgmerge.sh $<TARGET_FILE:cfgmerge> ${PROJECT_SOURCE_DIR}/examples)
set_tests_properties(cfgmerge_e2e PROPERTIES TIMEOUT 300)
add_test(NAME cfgmerge_liveries
  COMMAND bash ${merge_e2e}/merge_liveries.sh $<TARGET_FILE:cfgmerge> ${PROJECT_SOURCE_DIR}/examples)
set_tests_properties(cfgmerge_liveries PROPERTIES TIMEOUT 300)
# Hostile folders; fewer pairs of runs at once where each run costs more
# (under Wine a process start takes a second, sanitizers slow each run).
if(CMAKE_CROSSCOMPILING)
  set(_pairs 10)
elseif(OSTERLIN_SANITIZE)
  set(_pairs 60)
else()
  set(_pairs 300)
endif()
add_test(NAME cfgmerge_hostile
  COMMAND bash ${merge_e2e}/merge_hostile.sh $<TARGET_FILE:cfgmerge> ${PROJECT_SOURCE_DIR}/examples
          ${_pairs})
set_tests_properties(cfgmerge_hostile PROPERTIES TIMEOUT 600)
if(NOT CMAKE_CROSSCOMPILING)
  # Killing at random moments needs POSIX signals: Linux only.
  add_test(NAME cfgmerge_crash COMMAND bash ${merge_e2e}/merge_crash.sh $<TARGET_FILE:cfgmerge>)
  set_tests_properties(cfgmerge_crash PROPERTIES TIMEOUT 300)
endif()

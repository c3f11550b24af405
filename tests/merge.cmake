# cfgmerge end to end. Under the Windows build the same script runs
# cfgmerge.exe through Wine on real folders (it makes its own prefix).
set(merge_e2e ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
add_test(NAME cfgmerge_e2e
  COMMAND bash ${merge_e2e}/merge_cfgmerge.sh $<TARGET_FILE:cfgmerge> ${PROJECT_SOURCE_DIR}/examples)
set_tests_properties(cfgmerge_e2e PROPERTIES TIMEOUT 300)
add_test(NAME cfgmerge_liveries
  COMMAND bash ${merge_e2e}/merge_liveries.sh $<TARGET_FILE:cfgmerge> ${PROJECT_SOURCE_DIR}/examples)
set_tests_properties(cfgmerge_liveries PROPERTIES TIMEOUT 300)
# Hostile folders and crashes; fewer pairs of runs at once and fewer kills
# where each run costs more (under Wine a process start takes a second,
# sanitizers slow each run).
set(_crash_rounds 40)
if(CMAKE_CROSSCOMPILING)
  set(_pairs 10)
elseif(OSTERLIN_SANITIZE)
  set(_pairs 60)
  set(_crash_rounds 16)
else()
  set(_pairs 300)
endif()
if(WIN32)
  # Holds a file open as other programs do, with each sharing mode.
  add_executable(hold_open e2e/hold_open.cpp)
  target_link_libraries(hold_open PRIVATE osterlin_options)
  set(_hold_open $<TARGET_FILE:hold_open>)
endif()
add_test(NAME cfgmerge_hostile
  COMMAND bash ${merge_e2e}/merge_hostile.sh $<TARGET_FILE:cfgmerge> ${PROJECT_SOURCE_DIR}/examples
          ${_pairs} ${_hold_open})
set_tests_properties(cfgmerge_hostile PROPERTIES TIMEOUT 600)
if(NOT CMAKE_CROSSCOMPILING)
  # Killing at random moments needs POSIX signals: Linux only.
  add_test(NAME cfgmerge_crash
    COMMAND bash ${merge_e2e}/merge_crash.sh $<TARGET_FILE:cfgmerge> ${_crash_rounds})
  set_tests_properties(cfgmerge_crash PROPERTIES TIMEOUT 600)
  # cfgmerge stopped by a signal or killed right after a chosen file
  # operation, at every step of a run (tests/e2e/cfgmerge_stop.cpp).
  add_executable(cfgmerge_stop e2e/cfgmerge_stop.cpp)
  target_link_libraries(cfgmerge_stop PRIVATE cfgmerge_program)
  add_test(NAME cfgmerge_interrupted
    COMMAND bash ${merge_e2e}/merge_interrupted.sh $<TARGET_FILE:cfgmerge_stop>
            ${PROJECT_SOURCE_DIR}/examples)
  set_tests_properties(cfgmerge_interrupted PROPERTIES TIMEOUT 300)
endif()

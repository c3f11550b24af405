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
if(WIN32 AND CMAKE_CROSSCOMPILING)
  # Holds a file open with a given sharing, as other programs do (here and in
  # installer.cmake).
  add_executable(hold_open e2e/hold_open.cpp)
  target_link_libraries(hold_open PRIVATE osterlin_options)
  # Access that root would be granted, met by Wine run as another user: one
  # table of cases (tests/e2e/access_windows.sh). Skips (77) unless run as root.
  add_test(NAME cfgmerge_access
    COMMAND bash ${merge_e2e}/access_windows.sh $<TARGET_FILE:cfgmerge> $<TARGET_FILE:hold_open>
            ${PROJECT_SOURCE_DIR}/examples)
  set_tests_properties(cfgmerge_access PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
endif()

# cfgmerge end to end. Under the Windows build the same script runs
# cfgmerge.exe through Wine on real folders (it makes its own prefix).
set(merge_e2e ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
add_test(NAME cfgmerge_e2e
  COMMAND bash ${merge_e2e}/merge_cfgmerge.sh $<TARGET_FILE:cfgmerge> ${PROJECT_SOURCE_DIR}/examples)
set_tests_properties(cfgmerge_e2e PROPERTIES TIMEOUT 300)
add_test(NAME cfgmerge_liveries
  COMMAND bash ${merge_e2e}/merge_liveries.sh $<TARGET_FILE:cfgmerge> ${PROJECT_SOURCE_DIR}/examples)
set_tests_properties(cfgmerge_liveries PROPERTIES TIMEOUT 300)
add_test(NAME cfgmerge_add_remove
  COMMAND bash ${merge_e2e}/merge_add_remove.sh $<TARGET_FILE:cfgmerge> ${PROJECT_SOURCE_DIR}/examples)
set_tests_properties(cfgmerge_add_remove PROPERTIES TIMEOUT 300)
# The write modes around a package of the newer simulators: outside one,
# with --no-layout, refused for a manifest.json that is not JSON.
add_test(NAME cfgmerge_package_flags
  COMMAND bash ${merge_e2e}/merge_package_flags.sh $<TARGET_FILE:cfgmerge> ${PROJECT_SOURCE_DIR}/examples)
set_tests_properties(cfgmerge_package_flags PROPERTIES TIMEOUT 300)
# docs/cfgmerge.md shows the help this cfgmerge prints (scripts/update-cfgmerge-doc).
add_test(NAME cfgmerge_help_doc
  COMMAND bash ${merge_e2e}/merge_help_doc.sh $<TARGET_FILE:cfgmerge> ${PROJECT_SOURCE_DIR}/docs/cfgmerge.md)
set_tests_properties(cfgmerge_help_doc PROPERTIES TIMEOUT 300)
# Another run holding the lock, taken as cfgmerge takes it.
add_executable(hold_lock e2e/hold_lock.cpp)
target_link_libraries(hold_lock PRIVATE osterlin_files osterlin_options)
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
add_test(NAME cfgmerge_hostile
  COMMAND bash ${merge_e2e}/merge_hostile.sh $<TARGET_FILE:cfgmerge> ${PROJECT_SOURCE_DIR}/examples
          ${_pairs} $<TARGET_FILE:hold_lock>)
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
  # A file system that cannot lock, made so for cfgmerge alone by a library
  # preloaded into it (plain C, without sanitizers).
  add_library(no_locks MODULE e2e/no_locks.c)
  add_test(NAME cfgmerge_no_locks
    COMMAND bash ${merge_e2e}/merge_no_locks.sh $<TARGET_FILE:cfgmerge> $<TARGET_FILE:no_locks>
            ${PROJECT_SOURCE_DIR}/examples)
  set_tests_properties(cfgmerge_no_locks PROPERTIES TIMEOUT 300)
else()
  # The Linux build beside this one under Wine, in two prefixes, on one
  # folder at once. The Linux cfgmerge is built here from the same sources
  # with the machine's own compiler, in a build of its own.
  set(_native ${CMAKE_BINARY_DIR}/native)
  add_custom_command(OUTPUT ${_native}/build.ninja
    COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${_native} -G Ninja
            -DCMAKE_BUILD_TYPE=Release -DOSTERLIN_GUI=OFF
    COMMENT "Configuring the Linux build of cfgmerge, to run beside this one")
  add_custom_target(native_cfgmerge ALL
    COMMAND ${CMAKE_COMMAND} --build ${_native} --target cfgmerge hold_lock
    DEPENDS ${_native}/build.ninja
    COMMENT "Building the Linux cfgmerge, to run beside this one")
  add_test(NAME cfgmerge_cross_build
    COMMAND bash ${merge_e2e}/merge_cross_build.sh $<TARGET_FILE:cfgmerge>
            $<TARGET_FILE:hold_lock> ${_native}/tools/cfgmerge ${_native}/tests/hold_lock ${_pairs})
  set_tests_properties(cfgmerge_cross_build PROPERTIES TIMEOUT 600)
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
# --layout and the refresh of a package of the newer simulators (manifest.json
# and layout.json); under Wine also with those files held open by another
# program, and beside the Linux build, which must write the same text.
set(_layout_e2e_args "")
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(_layout_e2e_args $<TARGET_FILE:hold_open> ${_native}/tools/cfgmerge)
endif()
add_test(NAME cfgmerge_layout
  COMMAND bash ${merge_e2e}/merge_layout.sh $<TARGET_FILE:cfgmerge> ${PROJECT_SOURCE_DIR}/examples
          ${_layout_e2e_args})
set_tests_properties(cfgmerge_layout PROPERTIES TIMEOUT 600)

# The sample livery installer (examples/installer) end to end under Wine, where
# makensis made it for this build.
if(WIN32 AND CMAKE_CROSSCOMPILING AND OSTERLIN_SAMPLE_INSTALLER)
  add_test(NAME installer_windows
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/installer_windows.sh ${OSTERLIN_SAMPLE_INSTALLER}
            ${PROJECT_SOURCE_DIR}/examples $<TARGET_FILE:hold_open>)
  set_tests_properties(installer_windows PROPERTIES TIMEOUT 600)
endif()

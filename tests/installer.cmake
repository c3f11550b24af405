# The sample installers (examples/installer) end to end under Wine, where
# makensis made them for this build.
if(WIN32 AND CMAKE_CROSSCOMPILING AND OSTERLIN_LIVERY_INSTALLER)
  add_test(NAME installer_core_update_windows
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/installer_core_update_windows.sh
            ${OSTERLIN_CORE_UPDATE_INSTALLER} ${PROJECT_SOURCE_DIR}/examples $<TARGET_FILE:hold_open>)
  set_tests_properties(installer_core_update_windows PROPERTIES TIMEOUT 600)
endif()

# The sample installers (examples/installer) end to end under Wine, where
# makensis made them for this build.
if(WIN32 AND CMAKE_CROSSCOMPILING AND OSTERLIN_LIVERY_INSTALLER)
  add_test(NAME installer_core_update_windows
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/installer_core_update_windows.sh
            ${OSTERLIN_CORE_UPDATE_INSTALLER} ${PROJECT_SOURCE_DIR}/examples $<TARGET_FILE:hold_open>)
  set_tests_properties(installer_core_update_windows PROPERTIES TIMEOUT 600)

  # A second livery package from the same livery.nsi, with a package folder
  # of the tests' own (another title and texture folder, LF line ends), to
  # install beside the sample one.
  set(coastal_installer ${CMAKE_CURRENT_BINARY_DIR}/HV24-CoastalPatrol-Setup.exe)
  osterlin_livery_installer(${coastal_installer}
    LIVERY "Coastal Patrol" PACKAGE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/e2e/coastal-package)
  add_custom_target(test_installers ALL DEPENDS ${coastal_installer})
  add_test(NAME installer_add_windows
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/installer_add_windows.sh
            ${OSTERLIN_LIVERY_INSTALLER} ${coastal_installer} ${PROJECT_SOURCE_DIR}/examples
            ${CMAKE_CURRENT_SOURCE_DIR}/e2e/coastal-package $<TARGET_FILE:hold_open>)
  set_tests_properties(installer_add_windows PROPERTIES TIMEOUT 600)

  # The same for a package of the newer simulators (community-livery.nsi):
  # a second livery from a folder of the tests' own, beside the sample one.
  set(harbour_installer ${CMAKE_CURRENT_BINARY_DIR}/HV24-HarbourPilot-Setup.exe)
  osterlin_livery_installer(${harbour_installer} SCRIPT community-livery.nsi
    LIVERY "Harbour Pilot" PACKAGE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/e2e/community-harbour)
  add_custom_target(test_community_installers ALL DEPENDS ${harbour_installer})
  add_test(NAME installer_community_windows
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/installer_community_windows.sh
            ${OSTERLIN_COMMUNITY_LIVERY_INSTALLER} ${harbour_installer} ${PROJECT_SOURCE_DIR}/examples
            ${CMAKE_CURRENT_SOURCE_DIR}/e2e/community-harbour $<TARGET_FILE:hold_open>)
  set_tests_properties(installer_community_windows PROPERTIES TIMEOUT 1200)
endif()

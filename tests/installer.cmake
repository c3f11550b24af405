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

# The Inno Setup lines that docs/installers.md shows stand in the tested
# scripts as they are.
file(GLOB inno_scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/installer/*.iss)
add_test(NAME installer_inno_doc
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/installer_inno_doc.sh
          ${PROJECT_SOURCE_DIR}/docs/installers.md ${inno_scripts})

# The sample installers for Inno Setup, end to end under Wine, where this
# machine could make them (examples/installer/CMakeLists.txt); elsewhere the
# tests say why they are skipped.
if(WIN32 AND CMAKE_CROSSCOMPILING AND TARGET Osterlin)
  set(inno_tests installer_inno_livery_windows installer_inno_core_update_windows)
  if(OSTERLIN_INNO_LIVERY_INSTALLER)
    # A second livery package from the same livery.iss, from the package
    # folder of the NSIS tests' second package.
    set(inno_coastal_installer ${CMAKE_CURRENT_BINARY_DIR}/inno/HV24-CoastalPatrol-Setup.exe)
    osterlin_inno_livery_installer(${inno_coastal_installer}
      LIVERY "Coastal Patrol" PACKAGE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/e2e/coastal-package)
    add_custom_target(test_inno_installers ALL DEPENDS ${inno_coastal_installer})
    add_test(NAME installer_inno_livery_windows
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/installer_inno_livery_windows.sh
              ${OSTERLIN_INNO_LIVERY_INSTALLER} ${inno_coastal_installer} ${PROJECT_SOURCE_DIR}/examples
              ${CMAKE_CURRENT_SOURCE_DIR}/e2e/coastal-package $<TARGET_FILE:hold_open>)
    add_test(NAME installer_inno_core_update_windows
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/installer_inno_core_update_windows.sh
              ${OSTERLIN_INNO_CORE_UPDATE_INSTALLER} ${PROJECT_SOURCE_DIR}/examples $<TARGET_FILE:hold_open>)
    set_tests_properties(${inno_tests} PROPERTIES TIMEOUT 900)
  else()
    foreach(test ${inno_tests})
      add_test(NAME ${test} COMMAND bash -c "echo \"SKIP: $1\"; exit 77" bash "${OSTERLIN_INNO_MISSING}")
    endforeach()
    set_tests_properties(${inno_tests} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endif()

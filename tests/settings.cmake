# The settings store seen from outside: through the system's own registry
# tools under Wine. Both skip (77) where Wine cannot run.
if(WIN32)
  add_test(NAME settings_reg_query
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/settings_reg_query.sh $<TARGET_FILE:settings_probe>)
  set_tests_properties(settings_reg_query PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
else()
  add_test(NAME settings_regedit_import
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/settings_regedit_import.sh
            $<TARGET_FILE:settings_probe>)
  set_tests_properties(settings_regedit_import PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()

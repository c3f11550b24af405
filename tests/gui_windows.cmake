# End-to-end tests of the Windows build, run under Wine on a private X server
# (Xvfb). Only when cross-compiling for Windows: where 32-bit Wine cannot run,
# they run the x86_64 build of the same sources under 64-bit Wine.
if(WIN32 AND CMAKE_CROSSCOMPILING AND OSTERLIN_GUI)
  set(_e2e ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
  add_test(NAME gui_windows_backend
           COMMAND bash ${_e2e}/gui_windows_backend.sh $<TARGET_FILE:backend_win32_test>)
  set_tests_properties(gui_windows_backend PROPERTIES TIMEOUT 300)
  foreach(_case run bad_top)
    add_test(NAME gui_windows_${_case}
             COMMAND bash ${_e2e}/gui_windows_${_case}.sh $<TARGET_FILE:Osterlin>)
    set_tests_properties(gui_windows_${_case} PROPERTIES TIMEOUT 300)
  endforeach()
  # Both programs in folders named outside the system's code page.
  add_test(NAME gui_windows_unicode
           COMMAND bash ${_e2e}/gui_windows_unicode.sh $<TARGET_FILE:Osterlin>
                   $<TARGET_FILE:cfgmerge>)
  set_tests_properties(gui_windows_unicode PROPERTIES TIMEOUT 300)
endif()

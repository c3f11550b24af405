# End-to-end runs of the Linux program under a private X server (Xvfb): the
# program copied into a temporary aircraft folder and started as a user would.
if(NOT WIN32 AND OSTERLIN_GUI)
  foreach(script run no_display bad_store hostile)
    add_test(NAME gui_linux_${script}
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/gui_linux_${script}.sh $<TARGET_FILE:Osterlin>)
    set_tests_properties(gui_linux_${script} PROPERTIES TIMEOUT 300)
  endforeach()
  add_test(NAME gui_linux_icon
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/gui_linux_icon.sh $<TARGET_FILE:Osterlin>
            ${PROJECT_SOURCE_DIR}/src/app/win32/Osterlin.ico)
  set_tests_properties(gui_linux_icon PROPERTIES TIMEOUT 300)
endif()
